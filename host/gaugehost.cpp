/* gaugehost.cpp - the command-line front end of the panel host: runs a
 * scenario script, or lays snapshots out on a contact sheet. */
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "scenario.h"
#include "validator.h"

namespace {

// Printed whole after every command-line problem, and on its own to standard output for --help.
const char kUsage[] =
    "usage:\n"
    "  gaugehost run SCRIPT [--out DIR] [--modules DIR]\n"
    "      Runs a scenario script (docs/scenarios.md). Snapshots, traces and sounds go\n"
    "      under --out (default: the current directory); bare module names are\n"
    "      found in --modules or $GAUGEHOST_MODULES.\n"
    "      Exit status: 0 passed, 1 an expect failed or the gauge broke the host's\n"
    "      protocol, 2 the script or the command line is wrong.\n"
    "  gaugehost validate MODULE... [--level quick|normal|exhaustive] [--seed N]\n"
    "                    [--modules DIR]\n"
    "      Loads each module in the strict host and checks that it keeps to the\n"
    "      panel's rules: its file, declaration and lifecycle, every mouse box, edge\n"
    "      and random values (the seed is printed; --seed replays it), tick wraps,\n"
    "      named variables, reloads and, natively, failing sound calls. The native\n"
    "      build checks a .gau file's rules and exercises its native build, found in\n"
    "      --modules, $GAUGEHOST_MODULES or the build's modules folder.\n"
    "      Exit status: 0 every check passed, 1 a check failed or nothing was\n"
    "      validated, 2 the command line is wrong.\n"
    "  gaugehost sheet OUT.png IN.png...\n"
    "      Lays the pictures out on one contact sheet, each captioned with its name.\n"
    "  gaugehost --help\n";

// Every command's argument mistakes come through here. Run, validate and sheet all print the
// problem and the whole usage to standard error, then exit with the scenario runner's bad-script
// status.
int Usage(const std::string &problem) {
  std::cerr << "gaugehost: " << problem << "\n" << kUsage;
  return kScenarioBadScript;
}

int Run(const std::vector<std::string> &args) {
  std::string script;
  ScenarioOptions options;
  options.out = &std::cout;
  options.err = &std::cerr;
  // Options and the script may come in any order: "run a.txt --out snaps" and "run --out snaps
  // a.txt" both give script a.txt and out directory snaps.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (a == "--out" || a == "--modules") {
      // Checked before ++i, so a trailing option with no directory is refused instead of reading
      // past the end.
      if (i + 1 == args.size()) return Usage(a + " needs a directory");
      (a == "--out" ? options.outDir : options.moduleDir) = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is one character long, so it is taken as the script name, not an option.
      return Usage("unknown option " + a);
    } else if (script.empty()) {
      script = a;
    } else {
      return Usage("one script at a time");
    }
  }
  if (script.empty()) return Usage("run needs a script");
  // The runner's status becomes the exit status unchanged.
  return RunScenarioFile(script, options);
}

/* Where the native build of a .gau is looked for when no folder is named:
 * $GAUGEHOST_MODULES, else the modules folder of the build gaugehost is in. */
std::string DefaultNativeModuleDir(const char *argv0) {
  // A set variable wins even when it is empty; its "" means the same as finding no folder.
  if (const char *env = std::getenv("GAUGEHOST_MODULES")) return env;
#ifndef _WIN32
  std::error_code ec;
  // The running program's own path, with symbolic links resolved; where that fails, argv0 as
  // typed, which may be relative. From /opt/g/bin/gaugehost the folder tried is /opt/g/modules.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = argv0;
  std::filesystem::path modules = self.parent_path().parent_path() / "modules";
  // Only a folder that exists is returned; anything else falls through to "".
  if (std::filesystem::is_directory(modules, ec)) return modules.string();
#else
  (void)argv0;
#endif
  return "";
}

int Validate(const std::vector<std::string> &args, const char *argv0) {
  ValidationOptions options;
  options.out = &std::cout;
  options.isolate = true;
  // Taken from the clock and reduced below 1000000007; a --seed later on the line replaces it.
  options.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007u;
  std::vector<std::string> modules;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (a == "--level" || a == "--seed" || a == "--modules") {
      if (i + 1 == args.size()) return Usage(a + " needs a value");
      const std::string &value = args[++i];
      if (a == "--level") {
        if (!ParseValidationLevel(value, &options.level)) return Usage("unknown level " + value);
      } else if (a == "--seed") {
        char *end = nullptr;
        options.seed = std::strtoull(value.c_str(), &end, 10);
        // strtoull would wrap a negative number round to a huge one, so a leading '-' is refused.
        // Empty text and any trailing characters are refused too: "12x" leaves end at 'x'.
        if (value.empty() || *end != '\0' || value[0] == '-') return Usage("the seed is a whole number: " + value);
      } else {
        options.nativeModuleDir = value;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      modules.push_back(a);
    }
  }
  if (modules.empty()) return Usage("validate needs at least one module");
  // Only when --modules was not given.
  if (options.nativeModuleDir.empty()) options.nativeModuleDir = DefaultNativeModuleDir(argv0);
  ValidationSummary summary = ValidateModules(modules, options);
  if (summary.passed == 0 && summary.failed == 0) std::cout << "nothing was validated\n";
  // Exit 1 when any module failed or none passed: 2 passed and 0 failed gives 0, and 0 and 0 gives
  // 1 after the message above.
  return summary.failed > 0 || summary.passed == 0 ? 1 : 0;
}

int Sheet(const std::vector<std::string> &args) {
  if (args.size() < 2) return Usage("sheet needs an output file and at least one picture");
  std::string error;
  // args[0] is the sheet to write; every argument after it is a picture.
  if (!MakeContactSheet(std::vector<std::string>(args.begin() + 1, args.end()), args[0], &error)) {
    std::cerr << "gaugehost sheet: " << error << "\n";
    return 1;
  }
  std::cout << "wrote " << args[0] << "\n";
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // The command is taken off, so each command's function sees only its own arguments.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  const std::string command = args[0];
  args.erase(args.begin());
  // The Windows validator runs each module in a copy of this program.
  if (command == kValidatorChildFlag) return RunValidatorChild(args);
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "run") return Run(args);
  if (command == "sheet") return Sheet(args);
  // argv[0] lets validate find the modules folder beside the build when no other folder is named.
  if (command == "validate") return Validate(args, argv[0]);
  return Usage("unknown command " + command);
}
