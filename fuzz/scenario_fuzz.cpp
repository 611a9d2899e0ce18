// scenario_fuzz.cpp - libFuzzer target for the scenario scripts users share:
// any bytes are parsed, and a script that parses is run against the small
// render fixture gauge (every `load` is pointed at it) with its outputs in a
// temporary folder of its own. Nothing may crash, and every file the run
// announces must lie inside that folder. Built and run by scripts/fuzz.sh,
// which passes the fixture's path in GAUGE_FUZZ_FIXTURE.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"
#include "scenario_verbs.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A run of a few hundred ticks shows every path; long ones only slow the search.
const int64_t kMostTicks = 400;

int64_t Ticks(const ScenarioCommand &c) {
  if (std::string(c.verb->name) != "tick") return 0;
  return c.repeat * (c.flag ? static_cast<int64_t>(c.value * 1000) + 1 : c.a);  // 1000: the fastest clock
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char *fixture = std::getenv("GAUGE_FUZZ_FIXTURE");
  static const TempFolder folder("scenario-fuzz");
  static const fs::path out = folder.path / "out";
  if (!fixture) std::abort();  // run it through scripts/fuzz.sh

  std::vector<ScenarioCommand> commands;
  std::string error;
  if (!ParseScenario(std::string(reinterpret_cast<const char *>(data), size), "fuzz.txt", &commands, &error)) return 0;
  int64_t ticks = 0;
  for (ScenarioCommand &c : commands) {
    ticks += Ticks(c);
    if (std::string(c.verb->name) == "load") c.text = fixture;
  }
  if (ticks > kMostTicks) return 0;

  fs::remove_all(out);
  std::ostringstream said, errors;
  ScenarioOptions options;
  options.outDir = out.string();
  options.moduleDir = fs::path(fixture).parent_path().string();
  options.out = &said;
  options.err = &errors;
  RunScenarioCommands(commands, "fuzz.txt", options);

  std::istringstream lines(said.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("wrote ", 0) != 0) continue;
    fs::path written = fs::weakly_canonical(line.substr(6));
    fs::path base = fs::weakly_canonical(out);
    auto mismatch = std::mismatch(base.begin(), base.end(), written.begin(), written.end());
    if (mismatch.first != base.end()) std::abort();  // a file outside the output folder
  }
  fs::remove_all(out);
  return 0;
}
