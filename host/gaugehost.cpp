/* gaugehost.cpp - the command-line front end of the panel host: runs a
 * scenario script, or lays snapshots out on a contact sheet. */
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "scenario.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  gaugehost run SCRIPT [--out DIR] [--modules DIR]\n"
    "      Runs a scenario script (docs/scenarios.md). Snapshots and traces go\n"
    "      under --out (default: the current directory); bare module names are\n"
    "      found in --modules or $GAUGEHOST_MODULES.\n"
    "      Exit status: 0 passed, 1 an expect failed or the gauge broke the host's\n"
    "      protocol, 2 the script or the command line is wrong.\n"
    "  gaugehost sheet OUT.png IN.png...\n"
    "      Lays the pictures out on one contact sheet, each captioned with its name.\n"
    "  gaugehost --help\n";

int Usage(const std::string &problem) {
  std::cerr << "gaugehost: " << problem << "\n" << kUsage;
  return kScenarioBadScript;
}

int Run(const std::vector<std::string> &args) {
  std::string script;
  ScenarioOptions options;
  options.out = &std::cout;
  options.err = &std::cerr;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (a == "--out" || a == "--modules") {
      if (i + 1 == args.size()) return Usage(a + " needs a directory");
      (a == "--out" ? options.outDir : options.moduleDir) = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (script.empty()) {
      script = a;
    } else {
      return Usage("one script at a time");
    }
  }
  if (script.empty()) return Usage("run needs a script");
  return RunScenarioFile(script, options);
}

int Sheet(const std::vector<std::string> &args) {
  if (args.size() < 2) return Usage("sheet needs an output file and at least one picture");
  std::string error;
  if (!MakeContactSheet(std::vector<std::string>(args.begin() + 1, args.end()), args[0], &error)) {
    std::cerr << "gaugehost sheet: " << error << "\n";
    return 1;
  }
  std::cout << "wrote " << args[0] << "\n";
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "run") return Run(args);
  if (command == "sheet") return Sheet(args);
  return Usage("unknown command " + command);
}
