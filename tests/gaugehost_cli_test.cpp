// The gaugehost command line as a new user meets it: each command's help,
// one-line mistakes with that command's usage only, the nearest name for a
// typo, and run finding its own build's modules.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result Gaugehost(const std::string &args, const std::string &env = "env -u GAUGEHOST_MODULES") {
  const TempFolder errFolder("gaugehost-cli-err");
  const fs::path errFile = errFolder.path / "stderr";
  std::string command = env + " " + GAUGEHOST_PATH + " " + args + " 2>" + errFile.string();
  Result r;
  FILE *pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream errIn(errFile);
  std::stringstream text;
  text << errIn.rdbuf();
  r.err = text.str();
  fs::remove(errFile);
  return r;
}

TEST(GaugehostCommandLine, HelpAndMistakesShowOnlyTheCommandConcerned) {
  struct Case {
    const char *args;
    int status;
    const char *out;     // found in standard output ("" for nothing)
    const char *err;     // the first line of standard error ("" for nothing)
    const char *absent;  // must appear in neither: another command's usage
  } cases[] = {
      {"run --help", 0, "gaugehost run SCRIPT", "", "gaugehost validate"},
      {"validate -h", 0, "gaugehost validate MODULE...", "", "gaugehost run"},
      {"sheet --help", 0, "gaugehost sheet OUT.png", "", "gaugehost run"},
      {"--help", 0, "gaugehost validate", "", "no such text"},
      {"--version", 0, "gaugehost " GAUGEHOST_VERSION "\n", "", "Usage"},
      {"rn x.txt", 2, "", "gaugehost: unknown command rn; did you mean run?\n", "gaugehost run SCRIPT"},
      {"frobnicate", 2, "", "gaugehost: unknown command frobnicate\n", "did you mean"},
      {"run x.txt --otu d", 2, "", "gaugehost run: unknown option --otu; did you mean --out?\n", "gaugehost validate"},
      {"run", 2, "", "gaugehost run: run needs a script\n", "gaugehost sheet"},
      {"validate --levle quick x.gau", 2, "", "gaugehost validate: unknown option --levle; did you mean --level?\n",
       "gaugehost run"},
      {"validate --seed 99999999999999999999999 x.gau", 2, "",
       "gaugehost validate: the seed is a whole number from 0 to 18446744073709551615, not 99999999999999999999999\n",
       "gaugehost run"},
      {"validate --seed -1 x.gau", 2, "", "gaugehost validate: the seed is a whole number", "gaugehost run"},
      {"sheet out.png", 2, "", "gaugehost sheet: sheet needs an output file and at least one picture\n",
       "gaugehost run"},
      {"panel --help", 0, "gaugehost panel FILE.cfg", "", "gaugehost run"},
      {"panel", 2, "", "gaugehost panel: panel needs a panel file\n", "gaugehost sheet"},
      {"info --help", 0, "gaugehost info MODULE... [--json]", "", "gaugehost validate"},
      {"info", 2, "", "gaugehost info: info needs a module\n", "gaugehost run"},
      {"info x.gau --jsn", 2, "", "gaugehost info: unknown option --jsn; did you mean --json?\n", "gaugehost run"},
      {"info /no/such.gau", 1, "", "gaugehost info: no module file at /no/such.gau (it does not exist)\n", "Usage"},
      {"info " GAUGE_SOURCE_DIR "/README.md", 1, "",
       "gaugehost info: not a module file: " GAUGE_SOURCE_DIR "/README.md", "Usage"},
  };
  for (const Case &c : cases) {
    Result r = Gaugehost(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1).rfind(c.err, 0), 0u) << c.args << "\n" << r.err;
    EXPECT_EQ((r.out + r.err).find(c.absent), std::string::npos) << c.args << "\n" << r.out << r.err;
  }
}

// Without --modules or GAUGEHOST_MODULES, run takes the modules folder of
// the build it belongs to, as validate does.
TEST(GaugehostCommandLine, RunFindsItsBuildsModules) {
  const TempFolder folder("gaugehost-cli-run");
  const fs::path &dir = folder.path;
  std::ofstream(dir / "s.txt") << "load Vantor.avmaster\nstart\ntick 1\nexpect window 50 closed\n";
  Result r = Gaugehost("run " + (dir / "s.txt").string() + " --out " + dir.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("passed: 1 expectation checked"), std::string::npos) << r.out;
}

struct Folder : TempFolder {
  Folder() : TempFolder("gaugehost-cli") {}
};

/* The delivered .gau files of the Windows build, or empty. */
std::string DeliveredFolder() {
  const char *dir = std::getenv("GAUGE_WIN32_MODULES");
  std::string folder = dir ? dir : std::string(GAUGE_SOURCE_DIR) + "/build/win32/modules";
  return fs::is_regular_file(folder + "/Vantor.avmaster.gau") ? folder : "";
}

// A module is named the same way in every command: by its bare name, by the
// path to its native build or to its delivered .gau (which the x86 emulator
// runs). Each mistake gets one message, the same from each command: the
// folder that is not there and who named it, a picture that is no module,
// a name given its suffix.
TEST(GaugehostCommandLine, AModuleIsNamedTheSameWayInEveryCommand) {
  const std::string native = GAUGE_MODULE_DIR, delivered = DeliveredFolder();
  const std::string png = std::string(GAUGE_SOURCE_DIR) + "/docs/panel-main.png";
  struct Case {
    const char *what;
    std::string word;     // what the user writes for the module
    std::string modules;  // --modules, or empty
    std::string env;      // before gaugehost
    bool panelToo;        // a gauge line can name it (a name, not a path)
    bool needsDelivered;
    std::string said;  // in what every command says, or empty when all pass
  } cases[] = {
      {"a bare name", "Vantor.avmaster", native, "", true, false, ""},
      {"a native module's path", native + "/Vantor.avmaster.so", "", "", false, false, ""},
      {"a delivered module's path", delivered + "/Vantor.avmaster.gau", "", "", false, true, ""},
      {"a folder of delivered modules", "Vantor.avmaster", delivered, "", true, true, ""},
      {"a name from the environment", "Vantor.avmaster", "", "GAUGEHOST_MODULES=" + native, true, false, ""},
      {"a picture", png, "", "", false, false, "not a module file: " + png},
      {"a name not in the folder", "Vantor.avionics", native, "", true, false,
       ("no module Vantor.avionics in " + native +
        " (from --modules): neither Vantor.avionics.so nor "
        "Vantor.avionics.gau is there")
           .c_str()},
      {"a folder that is not there", "Vantor.avmaster", "", "GAUGEHOST_MODULES=/nonexistent", true, false,
       "the modules folder /nonexistent (from the environment variable GAUGEHOST_MODULES) does not exist"},
      // A gauge line written so loads, with a warning to drop the suffix
      // (the panel checks' table).
      {"a name with its suffix", "Vantor.avmaster.gau", native, "", false, false,
       "name it Vantor.avmaster, without its suffix"},
  };
  for (const Case &c : cases) {
    if (c.needsDelivered && delivered.empty()) continue;  // the win32 preset is not built
    Folder dir;
    std::ofstream(dir.path / "s.txt") << "load " << c.word << "\nstart\ntick 1\n";
    std::ofstream(dir.path / "p.cfg") << "[Window00]\nsize_mm=100\ngauge00=" << c.word
                                      << "!Vantor.avmaster.gau, 0, 0\n";
    const std::string modules = c.modules.empty() ? "" : " --modules " + c.modules;
    struct Command {
      std::string args;
      int failed;  // the status when the module cannot be had
    } commands[] = {
        {"info " + c.word + modules, 1},
        {"validate --level quick " + c.word + modules, 1},
        {"run s.txt --out out" + modules, 2},
        // --strict: a module not there is otherwise a placeholder.
        {"panel p.cfg --strict --out out" + modules, 1},
    };
    for (const Command &command : commands) {
      if (!c.panelToo && command.args.rfind("panel", 0) == 0) continue;
      Result r = Gaugehost(command.args, "cd " + dir.path.string() + " && env -u GAUGEHOST_MODULES " + c.env);
      EXPECT_EQ(r.status, c.said.empty() ? 0 : command.failed) << c.what << ": " << command.args << "\n"
                                                               << r.out << r.err;
      if (!c.said.empty())
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << c.what << ": " << command.args << "\n"
                                                                   << r.out << r.err;
    }
  }
}

// info takes several modules: each reference in turn, one JSON object a
// line; one that cannot be read is said and the others still shown.
TEST(GaugehostCommandLine, InfoShowsEachModuleItIsGiven) {
  Result r = Gaugehost("info Vantor.avmaster no_such_gauge mox_fuelpump --json");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.rfind("{\"file\":\"Vantor.avmaster.so\"", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n{\"file\":\"mox_fuelpump.so\""), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_EQ(r.err.rfind("gaugehost info: no module no_such_gauge in ", 0), 0u) << r.err;
}

// The demo panel drawn as the README shows it: its one visible window, named
// by its title; the hidden radio window is not drawn.
TEST(GaugehostCommandLine, PanelDrawsEveryVisibleWindowByItsTitle) {
  const TempFolder folder("gaugehost-cli-panel");
  const fs::path dir = folder.path / "out";
  Result r = Gaugehost("panel " + std::string(GAUGE_SOURCE_DIR) + "/panels/demo/panel.cfg --out " + dir.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "Main panel.png")) << r.out;
  EXPECT_FALSE(fs::exists(dir / "Radio.png")) << "a hidden window was drawn";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A module that crashes as it loads (here a library cut short, which faults
// inside the system loader) is that module's crash, with its signal: the
// command ends with status 1 and says so, never dies of the signal itself.
TEST(GaugehostCommandLine, AModuleThatCrashesLoadingIsReportedNotDiedOf) {
  Folder dir;
  {
    std::ifstream whole(std::string(GAUGE_MODULE_DIR) + "/../fixtures/faulty_none.so", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 9000u);
    std::ofstream(dir.path / "cut.so", std::ios::binary) << bytes.substr(0, 9000);
  }
  const std::string cut = (dir.path / "cut.so").string();
  std::ofstream(dir.path / "s.txt") << "load " << cut << "\nstart\n";
  std::ofstream(dir.path / "panel.cfg") << "[Window00]\nsize_mm=100\ngauge00=cut!g, 0, 0\n";
  const std::string commands[] = {
      "info " + cut, "run " + (dir.path / "s.txt").string() + " --out " + dir.path.string(),
      "panel " + (dir.path / "panel.cfg").string() + " --modules " + dir.path.string() + " --out " + dir.path.string()};
  for (const std::string &command : commands) {
    Result r = Gaugehost(command);
    EXPECT_EQ(r.status, 1) << command << "\n" << r.err;
    // Under a sanitizer the fault is its report and an exit status instead.
    EXPECT_NE(r.err.find(cut +
                         (kSanitized ? ": the module ended with exit status 1 (a sanitizer's report above?)"
                                     : ": the module crashed with signal 7 (Bus error)") +
                         " while it loaded"),
              std::string::npos)
        << command << "\n"
        << r.err;
  }
}

// A panel inside the file's rules that would take more than the machine has
// is refused before anything loads, and a command that runs out of memory
// anyway says so and ends with status 1, not an abort.
TEST(GaugehostCommandLine, APanelTooLargeOrMemoryRunningOutEndsWithAMessage) {
  Folder dir;
  {
    std::ofstream panel(dir.path / "huge.cfg");
    for (int w = 0; w < 100; ++w) {
      panel << "[Window" << w << "]\nsize_mm=100\n";
      for (int g = 0; g < 100; ++g) panel << "gauge" << g << "=Vantor.avmaster!Vantor.avmaster.gau, 0, 0\n";
    }
    std::ofstream(dir.path / "large.cfg") << "[Window00]\nsize_mm=4096,4096\n";
  }
  Result huge = Gaugehost("panel " + (dir.path / "huge.cfg").string() + " --out " + dir.path.string());
  EXPECT_EQ(huge.status, 1) << huge.err;
  EXPECT_NE(huge.err.find("huge.cfg:35: more than 32 gauges of Vantor.avmaster in one panel"), std::string::npos)
      << huge.err;
  if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a small address space limit";
  // 50 MB of address space starts gaugehost but not a 4096 x 4096 window.
  Result large = Gaugehost("panel " + (dir.path / "large.cfg").string() + " --out " + dir.path.string(),
                           "ulimit -v 50000; env -u GAUGEHOST_MODULES");
  EXPECT_EQ(large.status, 1) << large.err;
  EXPECT_EQ(large.err, "gaugehost panel: out of memory; stopped\n");
}

// Where stores cannot be watched one by one (as under Wine on qemu-user) the
// host says so once and traces a partner's changes only; the pump rewrites
// PUMP OK on each of three updates, but it changes once.
TEST(GaugehostCommandLine, WithoutTheWriteWatchChangesAreTracedAndItIsSaidOnce) {
  struct Case {
    const char *env;
    size_t pumpOkLines;
    size_t notes;
  } cases[] = {
      {"env -u GAUGEHOST_MODULES -u GAUGEHOST_NO_WRITE_WATCH", 3, 0},
      {"env -u GAUGEHOST_MODULES GAUGEHOST_NO_WRITE_WATCH=1", 1, 1},
  };
  const Folder folder;
  ASSERT_FALSE(folder.path.empty());
  const fs::path &dir = folder.path;
  std::ofstream(dir / "s.txt") << "load mox_fuelpump\npartner pump3_ok 7\npartner pump3_light 7\nstart\n"
                                  "named volts3_on 1\nclick 28 47\ntick 3\ntrace t.jsonl\n";
  for (const Case &c : cases) {
    Result r = Gaugehost("run " + (dir / "s.txt").string() + " --out " + dir.string(), c.env);
    EXPECT_EQ(r.status, 0) << c.env << "\n" << r.err;
    std::ifstream in(dir / "t.jsonl");
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find("\"pump3_ok\"") != std::string::npos) ++lines;
    EXPECT_EQ(lines, c.pumpOkLines) << c.env;
    size_t notes = 0;
    for (size_t at = r.err.find("not watched here"); at != std::string::npos;
         at = r.err.find("not watched here", at + 1))
      ++notes;
    EXPECT_EQ(notes, c.notes) << c.env << "\n" << r.err;
  }
}

// An installed gaugehost, run from elsewhere with no folder named, finds the
// modules installed beside it; the manual page goes where man looks.
TEST(GaugehostCommandLine, AnInstalledCopyFindsItsModules) {
  Folder prefix, work;
  ASSERT_FALSE(prefix.path.empty());
  ASSERT_FALSE(work.path.empty());
  const std::string install = "cmake --install " + std::string(GAUGE_BUILD_DIR) + " --prefix " + prefix.path.string() +
                              " >" + (work.path / "install.log").string() + " 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << std::ifstream(work.path / "install.log").rdbuf();
  std::ofstream(work.path / "s.txt") << "load Vantor.avmaster\nstart\ntick 1\nexpect window 50 closed\n";
  const std::string command = "cd " + work.path.string() + " && env -u GAUGEHOST_MODULES " +
                              (prefix.path / "bin" / "gaugehost").string() + " run s.txt 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  EXPECT_NE(out.find("passed: 1 expectation checked"), std::string::npos) << out;
  if (!fs::exists(fs::path(GAUGEHOST_PATH).parent_path() / "gaugehost.1")) return;  // no help2man here
  std::stringstream manual;
  manual << std::ifstream(prefix.path / "share" / "man" / "man1" / "gaugehost.1").rdbuf();
  for (const char *section : {".SH \"SCRIPT LANGUAGE\"", ".SH \"PANEL FILES\"", ".SH ENVIRONMENT", ".SH EXAMPLES",
                              ".TP\n\\fBprint keys\\fR\n", "GAUGEHOST_MODULES"})
    EXPECT_NE(manual.str().find(section), std::string::npos) << section;
  // The example panel file's [sections] are lines of the example, not the manual's sections.
  EXPECT_EQ(manual.str().find(".SH WINDOW"), std::string::npos);
}

}  // namespace
#endif
