/* gaugehost.cpp - the command-line front end of the panel host: runs a
 * scenario script, draws a panel, validates modules, shows a gauge's
 * reference, or lays snapshots out on a contact sheet. Each command has its usage, its --help and its own
 * mistakes. */
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "cli_platform.h"
#include "contact_sheet.h"
#include "gauge_info.h"
#include "load_probe.h"
#include "module_load_check.h"
#include "modules_folder.h"
#include "nearest_name.h"
#include "panel_command.h"
#include "scenario.h"
#include "serve_command.h"
#include "validator.h"
#include "write_watch.h"

namespace {

/* An option a command knows. --help and -h are every command's and are not
 * listed. */
struct Option {
  const char *name;
  const char *value;  // what its value is, for "--out needs a directory"; null for a flag
  /* The value may be left out: it is taken only when the next argument
   * starts with a digit (a size), so that a file name after it stays one. */
  bool valueMayBeLeftOut = false;
};

/* A command line read against a command's options: the options given, each
 * with its value (empty for a flag), and the words that are not options. */
struct CommandLine {
  std::map<std::string, std::vector<std::string>> options;  // every value given, in order
  std::vector<std::string> words;

  bool Has(const char *option) const { return options.count(option) != 0; }
  /* The last value given. */
  std::string Value(const char *option, const std::string &otherwise = "") const {
    auto found = options.find(option);
    return found == options.end() ? otherwise : found->second.back();
  }
  std::vector<std::string> Values(const char *option) const {
    auto found = options.find(option);
    return found == options.end() ? std::vector<std::string>() : found->second;
  }
};

struct Command {
  const char *name;
  const char *usage;      // the synopsis lines and what the command does
  const Option *options;  // ends with a null name
  int (*run)(const CommandLine &line, const char *argv0);
  void (*moreHelp)(std::ostream &out);  // after the usage in --help, or null
};

const Option kRunOptions[] = {
    {"--out", "a directory"}, {"--modules", "a directory"}, {"--root", "a directory"}, {"--no-sim", nullptr}, {}};
const Option kValidateOptions[] = {{"--level", "a value"}, {"--seed", "a value"}, {"--modules", "a value"}, {}};
const Option kSheetOptions[] = {{}};
const Option kPanelOptions[] = {{"--out", "a directory"},
                                {"--modules", "a directory"},
                                {"--no-sim", nullptr},
                                {"--check", nullptr},
                                {"--set", "TOKEN=VALUE"},
                                {"--ticks", "a number"},
                                {"--open", "a window"},
                                {"--all-windows", nullptr},
                                {"--strict", nullptr},
                                {"--screen", "a size", true},
                                {}};
const Option kServeOptions[] = {{"--port", "a number"}, {"--web", "a directory"}, {"--allow-host", "a name"}, {}};
const Option kInfoOptions[] = {{"--json", nullptr}, {"--modules", "a directory"}, {}};

const char kRunUsage[] =
    "  gaugehost run SCRIPT [--out DIR] [--modules DIR] [--root DIR] [--no-sim]\n"
    "      Runs a scenario script (docs/scenarios.md). Snapshots, traces and sounds go\n"
    "      under --out (default: the current directory); bare module names are\n"
    "      found in --modules, $GAUGEHOST_MODULES or the build's modules folder.\n"
    "      A panel file the script names lies in its own folder or inside --root\n"
    "      (default: the current directory).\n"
    "      --no-sim starts the run with the simulator model off (docs/simulator.md).\n"
    "      Exit status: 0 passed, 1 an expect failed or the gauge broke the host's\n"
    "      protocol, 2 the script or the command line is wrong.\n";
const char kValidateUsage[] =
    "  gaugehost validate MODULE... [--level quick|normal|exhaustive] [--seed N] [--modules DIR]\n"
    "      Loads each module in the strict host and checks that it keeps to the\n"
    "      panel's rules: its file, declaration and lifecycle, every mouse box, edge\n"
    "      and random values (the seed is printed; --seed replays it), tick wraps,\n"
    "      named variables, reloads and, natively, failing sound calls. A module is\n"
    "      a path to its file (.so, or a delivered .gau) or a bare name, found in\n"
    "      --modules, $GAUGEHOST_MODULES or the build's modules folder.\n"
    "      Exit status: 0 every check passed, 1 a check failed or nothing was\n"
    "      validated, 2 the command line is wrong.\n";
const char kPanelUsage[] =
    "  gaugehost panel FILE.cfg [--out DIR] [--modules DIR] [--no-sim] [--strict]\n"
    "                  [--set TOKEN=VALUE]... [--open WINDOW]... [--all-windows] [--ticks N]\n"
    "                  [--screen [WxH]]\n"
    "  gaugehost panel FILE.cfg --check [--modules DIR] [--strict]\n"
    "      Loads the panel a panel file describes (docs/panels.md), runs it N\n"
    "      ticks (default 1) and draws every open window to DIR/<window\n"
    "      title>.png (default: the current directory); a hidden window is named,\n"
    "      not drawn. Before the ticks, --set sets a token (by number, or by a name\n"
    "      docs/simulator.md lists: fuelMain=9000000, navFrequency=0x1035) and\n"
    "      --open opens a window (by number or title); --all-windows opens every\n"
    "      window. What loads but is likely a mistake (a partner listed too late,\n"
    "      a gauge outside its window, a misspelt key) is a warning; --check only\n"
    "      looks for those, a button for a window the panel lacks too, and draws\n"
    "      nothing. --screen draws every shown window on one screen picture,\n"
    "      DIR/screen.png, placed by position= and sized by size_mm (default\n"
    "      1024x768). Modules are found in --modules, $GAUGEHOST_MODULES, the\n"
    "      simulator's Gauges folder when the panel file lies in its\n"
    "      Aircraft/<aircraft>/Panel folder, or the build's modules folder. A gauge\n"
    "      of a module not there is drawn as a labelled box and warned of once a\n"
    "      module; --strict makes it an error.\n"
    "      Exit status: 0 drawn (checking: no problems found), 1 the panel would\n"
    "      not load, a gauge broke the host's protocol or a check found\n"
    "      something, 2 the command line is wrong.\n";
const char kServeUsage[] =
    "  gaugehost serve FILE.cfg [--port N] [--web DIR] [--allow-host NAME]...\n"
    "      Serves the web page running the panel a panel file describes, with the\n"
    "      modules the page carries, on http://127.0.0.1:N/ (default port 8098;\n"
    "      0 takes any free one; the address is printed). Whenever the panel file\n"
    "      or a bitmap beside it changes on disk the page loads the panel again,\n"
    "      keeping its shown windows and the simulator's values; an edit that does\n"
    "      not load shows its mistakes and leaves the last panel running. Only the\n"
    "      page and the files of the panel file's folder are served, and only to\n"
    "      requests naming 127.0.0.1 or localhost, or a NAME --allow-host gives.\n"
    "      The page's files are in --web DIR (default: the build's dist/web).\n"
    "      Ctrl-C ends it.\n"
    "      Exit status: 0 ended by Ctrl-C or SIGTERM, 1 nothing to serve or the port\n"
    "      taken, 2 the command line is wrong.\n";
const char kInfoUsage[] =
    "  gaugehost info MODULE... [--json] [--modules DIR]\n"
    "      Shows what a designer needs to place and wire the module's gauge, read\n"
    "      from the module: its names and size, its elements, its clickable areas\n"
    "      and what a click on each does, the tokens it reads, the named variables\n"
    "      it registers and binds, and its texts (docs/gauges.md). --json gives the\n"
    "      same as one JSON object a line. A module is a path to its file (.so, or\n"
    "      a delivered .gau) or a bare name, found in --modules, $GAUGEHOST_MODULES\n"
    "      or the build's modules folder.\n"
    "      Exit status: 0 shown, 1 a module would not load or broke the host's\n"
    "      rules, 2 the command line is wrong.\n";
const char kSheetUsage[] =
    "  gaugehost sheet OUT.png IN.png...\n"
    "      Lays the pictures out on one contact sheet, each captioned with its name;\n"
    "      pictures that are the same pixel for pixel are shown once, captioned\n"
    "      with every name they have.\n";

int Run(const CommandLine &line, const char *argv0);
int Validate(const CommandLine &line, const char *argv0);
int Sheet(const CommandLine &line, const char *argv0);
int DrawPanel(const CommandLine &line, const char *argv0);
int Info(const CommandLine &line, const char *argv0);
int Serve(const CommandLine &line, const char *argv0);

const Command kCommands[] = {
    {"run", kRunUsage, kRunOptions, Run, nullptr},
    {"panel", kPanelUsage, kPanelOptions, DrawPanel, nullptr},
    {"validate", kValidateUsage, kValidateOptions, Validate, ListValidationChecks},
    {"serve", kServeUsage, kServeOptions, Serve, nullptr},
    {"info", kInfoUsage, kInfoOptions, Info, nullptr},
    {"sheet", kSheetUsage, kSheetOptions, Sheet, nullptr},
};

const Command *current = nullptr;  // the command being run, for its usage errors

void AllUsage(std::ostream &out) {
  out << "Usage:\n";
  for (const Command &c : kCommands) out << c.usage;
  out << "  gaugehost COMMAND --help\n"
         "      Shows one command's usage.\n"
         "  gaugehost --version\n"
         "      Shows gaugehost's version.\n";
}

/* One line saying what is wrong, then the usage of the command it concerns. */
int Usage(const std::string &problem) {
  std::cerr << "gaugehost" << (current ? std::string(" ") + current->name : "") << ": " << problem << "\n";
  if (current) {
    std::cerr << "Usage:\n" << current->usage;
  } else {
    std::cerr << "commands:";
    for (const Command &c : kCommands) std::cerr << " " << c.name;
    std::cerr << "; gaugehost COMMAND --help shows one's usage\n";
  }
  return kScenarioBadScript;
}

int UnknownOption(const std::string &option) {
  std::vector<std::string> known;
  for (const Option *o = current->options; o->name; ++o) known.push_back(o->name);
  known.push_back("--help");
  std::string near = NearestName(option, known);
  return Usage("unknown option " + option + (near.empty() ? "" : "; did you mean " + near + "?"));
}

/* Reads the arguments against the current command's options; a lone "-" is
 * a word. Answers 0, or the usage error's exit status. */
int ReadCommandLine(const std::vector<std::string> &args, CommandLine *line) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      line->words.push_back(a);
      continue;
    }
    const Option *o = current->options;
    while (o->name && a != o->name) ++o;
    if (!o->name) return UnknownOption(a);
    if (o->valueMayBeLeftOut) {
      const bool given = i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] >= '0' && args[i + 1][0] <= '9';
      line->options[a].push_back(given ? args[++i] : "");
      continue;
    }
    if (o->value && i + 1 == args.size()) return Usage(a + " needs " + o->value);
    line->options[a].push_back(o->value ? args[++i] : "");
  }
  return 0;
}

bool WantsHelp(const std::vector<std::string> &args) {
  for (const std::string &a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

/* The modules folder beside gaugehost: PREFIX/share/gaugehost/modules for an
 * installed PREFIX/bin/gaugehost, else that of the build it belongs to
 * (build/X/modules beside build/X/host), or empty. $GAUGEHOST_MODULES comes
 * before it (FindModulesFolder). */
std::string DefaultModuleDir(const char *argv0) {
  std::error_code ec;
  const std::filesystem::path self = OwnProgramPath(argv0);
  const std::filesystem::path above = self.parent_path().parent_path();
  for (const std::filesystem::path &modules : {above / "share" / "gaugehost" / "modules", above / "modules"})
    if (std::filesystem::is_directory(modules, ec)) return modules.string();
  return "";
}

/* Where bare module names are found: --modules, $GAUGEHOST_MODULES, the
 * build's own folder. */
ModulesFolder Modules(const CommandLine &line, const char *argv0) {
  return FindModulesFolder(line.Value("--modules"), DefaultModuleDir(argv0));
}

int Run(const CommandLine &line, const char *argv0) {
  if (line.words.size() > 1) return Usage("one script at a time");
  if (line.words.empty() || line.words[0].empty()) return Usage("run needs a script");
  ScenarioOptions options;
  options.out = &std::cout;
  options.err = &std::cerr;
  options.outDir = line.Value("--out");
  const ModulesFolder modules = Modules(line, argv0);
  options.moduleDir = modules.path;
  options.moduleDirFrom = modules.source;
  options.root = line.Value("--root");
  options.simulator = !line.Has("--no-sim");
  return RunScenarioFile(line.words[0], options);
}

int Validate(const CommandLine &line, const char *argv0) {
  ValidationOptions options;
  options.out = &std::cout;
  options.isolate = true;
  options.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007u;
  if (line.Has("--level") && !ParseValidationLevel(line.Value("--level"), &options.level))
    return Usage("unknown level " + line.Value("--level"));
  if (line.Has("--seed")) {
    std::string value = line.Value("--seed");
    char *end = nullptr;
    errno = 0;
    options.seed = std::strtoull(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || value[0] < '0' || value[0] > '9' || errno == ERANGE)
      return Usage("the seed is a whole number from 0 to 18446744073709551615, not " + value);
  }
  if (line.words.empty()) return Usage("validate needs at least one module");
  options.modules = Modules(line, argv0);
  // Each module runs in a child whose stderr carries only its result, so a
  // write watch that cannot work here is said once, by this process.
  WatchedWords::WhyUnwatched();
  // With the report going to a file, a terminal still sees which module and
  // check the run is in, on one line rewritten in place; on a terminal the
  // report itself shows it.
  size_t shown = 0;
  if (IsTerminal(2) && !IsTerminal(1))
    options.progress = [&shown](size_t index, size_t count, const std::string &path, const std::string &check) {
      std::string text = "validate [" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " + path +
                         (check.empty() ? "" : ": " + check);
      std::cerr << "\r" << text << std::string(shown > text.size() ? shown - text.size() : 0, ' ') << std::flush;
      shown = text.size();
    };
  ValidationSummary summary = ValidateModules(line.words, options);
  if (shown) std::cerr << "\r" << std::string(shown, ' ') << "\r" << std::flush;
  if (summary.passed == 0 && summary.failed == 0) std::cout << "nothing was validated\n";
  return summary.failed > 0 || summary.passed == 0 ? 1 : 0;
}

int DrawPanel(const CommandLine &line, const char *argv0) {
  if (line.words.size() > 1) return Usage("one panel file at a time");
  if (line.words.empty() || line.words[0].empty()) return Usage("panel needs a panel file");
  PanelCommand command;
  command.file = line.words[0];
  command.outDir = line.Value("--out", ".");
  command.simulator = !line.Has("--no-sim");
  command.check = line.Has("--check");
  command.strict = line.Has("--strict");
  if (line.Has("--screen")) command.screen = line.Value("--screen");
  command.allWindows = line.Has("--all-windows");
  command.sets = line.Values("--set");
  command.opens = line.Values("--open");
  if (line.Has("--ticks")) command.ticks = line.Value("--ticks");
  command.modules = Modules(line, argv0);
  if (command.modules.path.empty()) return Usage("no modules folder: give --modules DIR");
  return RunPanelCommand(command, Usage);
}

/* The page's files: PREFIX/share/gaugehost/web for an installed gaugehost,
 * else the dist/web of the project whose build it belongs to
 * (build/X/host/gaugehost), or empty. */
std::string DefaultWebDir(const char *argv0) {
  std::error_code ec;
  const std::filesystem::path self = OwnProgramPath(argv0);
  const std::filesystem::path above = self.parent_path().parent_path();
  for (const std::filesystem::path &web :
       {above / "share" / "gaugehost" / "web", above.parent_path().parent_path() / "dist" / "web"})
    if (std::filesystem::is_regular_file(web / "index.html", ec)) return web.string();
  return "";
}

const int kDefaultServePort = 8098;

int Serve(const CommandLine &line, const char *argv0) {
  if (line.words.size() > 1) return Usage("one panel file at a time");
  if (line.words.empty() || line.words[0].empty()) return Usage("serve needs a panel file");
  ServeCommand command;
  command.file = line.words[0];
  command.port = kDefaultServePort;
  if (line.Has("--port")) {
    const std::string value = line.Value("--port");
    char *end = nullptr;
    errno = 0;
    const long port = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || value[0] < '0' || value[0] > '9' || errno == ERANGE || port > 65535)
      return Usage("the port is a whole number from 0 to 65535, not " + value);
    command.port = static_cast<int>(port);
  }
  command.webDir = line.Value("--web", DefaultWebDir(argv0));
  if (command.webDir.empty()) return Usage("no page to serve here (make builds dist/web): give --web DIR");
  command.hosts = line.Values("--allow-host");
  return RunServeCommand(command);
}

int Info(const CommandLine &line, const char *argv0) {
  if (line.words.empty() || line.words[0].empty()) return Usage("info needs a module");
  const bool json = line.Has("--json");
  const ModulesFolder modules = Modules(line, argv0);
  int status = 0;
  for (size_t i = 0; i < line.words.size(); ++i) {
    const std::string &module = line.words[i];
    std::string path, error;
    GaugeInfo info;
    if (!ResolveModule(module, modules, "", &path, &error) || !ReadGaugeInfo(path, &info, &error)) {
      std::cerr << "gaugehost info: " << error << "\n";
      status = 1;
      continue;
    }
    // Markdown references apart by a blank line; JSON one object a line.
    if (i > 0 && !json) std::cout << "\n";
    std::cout << (json ? GaugeInfoJson(info) : GaugeInfoMarkdown(info)) << "\n" << std::flush;
    for (const std::string &problem : info.problems) std::cerr << module << ": " << problem << "\n";
    if (!info.problems.empty()) status = 1;
  }
  return status;
}

int Sheet(const CommandLine &line, const char *) {
  const std::vector<std::string> &args = line.words;
  if (args.size() < 2) return Usage("sheet needs an output file and at least one picture");
  std::string error;
  if (!MakeContactSheet(std::vector<std::string>(args.begin() + 1, args.end()), args[0], &error)) {
    std::cerr << "gaugehost sheet: " << error << "\n";
    return 1;
  }
  std::cout << "wrote " << args[0] << "\n";
  return 0;
}

/* Runs a command so that running out of memory, or anything else thrown,
 * ends it with a message and status 1, never an abort; what it had loaded
 * is unloaded on the way out. */
int Guarded(const Command &c, const std::vector<std::string> &args, const char *argv0) {
  try {
    CommandLine line;
    if (int status = ReadCommandLine(args, &line)) return status;
    return c.run(line, argv0);
  } catch (const std::bad_alloc &) {
    std::cerr << "gaugehost " << c.name << ": out of memory; stopped\n";
  } catch (const std::exception &e) {
    std::cerr << "gaugehost " << c.name << ": stopped: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  const std::string name = args[0];
  args.erase(args.begin());
  // The Windows validator runs each module in a copy of this program.
  if (name == kValidatorChildFlag) {
    try {
      return RunValidatorChild(args);
    } catch (const std::bad_alloc &) {
      std::cerr << "gaugehost: out of memory validating " << (args.size() > 3 ? args[3] : "a module") << "\n";
      return 1;
    }
  }
  if (name == "--help" || name == "-h" || name == "help") {
    AllUsage(std::cout);
    return 0;
  }
  if (name == "--version") {
    std::cout << "gaugehost " GAUGEHOST_VERSION "\n";
    return 0;
  }
  std::vector<std::string> names;
  for (const Command &c : kCommands) {
    names.push_back(c.name);
    if (name != c.name) continue;
    current = &c;
    if (WantsHelp(args)) {
      std::cout << "Usage:\n" << c.usage;
      if (c.moreHelp) c.moreHelp(std::cout);
      return 0;
    }
    // A module loaded by run, panel or info is first loaded in a child
    // process, so that its crash in the loader is reported as its own.
    if (c.run != Validate && c.run != Sheet) SetModuleLoadCheck(ProbeModuleLoad);
    return Guarded(c, args, argv[0]);
  }
  std::string near = NearestName(name, names);
  return Usage("unknown " + std::string(name[0] == '-' ? "option " : "command ") + name +
               (near.empty() ? "" : "; did you mean " + near + "?"));
}
