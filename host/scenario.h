/* scenario.h - gaugehost's scenario scripts: a plain-text list of commands
 * (load a module, set variables, click, tick, snapshot, expect) parsed in
 * full first, then run against one PanelHost. docs/scenarios.md is the
 * language's reference. */
#ifndef GAUGE_HOST_SCENARIO_H
#define GAUGE_HOST_SCENARIO_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

/* Exit codes of a run; gaugehost exits with them. */
enum ScenarioExit {
  kScenarioPassed = 0,
  kScenarioFailed = 1,     // an expect failed, the host saw a protocol violation,
                           // the module would not load or a file could not be written
  kScenarioBadScript = 2,  // the script cannot run as written: fix the script
};

/* The most ticks one `tick` runs, counted in ticks also when given in
 * seconds: more is a typo, not a scenario. */
const int64_t kScenarioMaxTicks = 10000000;

enum class ScenarioVerb {
  kLoad, kStart, kSet, kSetWord, kNamed, kPartner, kClick, kTick, kSelect,
  kSnapshot, kTrace, kSound, kClock, kKill, kUnload,
  kExpectText, kExpectKey, kExpectNoKey, kExpectNamed, kExpectNoNamed, kExpectWindow,
};

/* One command as parsed; which fields count depends on the verb. */
struct ScenarioCommand {
  int line = 0;
  ScenarioVerb verb = ScenarioVerb::kStart;
  std::string text;      // module, file, variable name, expected text
  int64_t a = 0, b = 0;  // token, x/y, key id/value, string index, window id, ticks, selector
  uint32_t word = 0;     // setword's word; click's event flags
  double value = 0;      // set's value; tick's seconds when inSeconds
  bool flag = false;     // window open; partner value given; tick in seconds
};

/* Parses a whole script. On the first bad line returns false with
 * "NAME:LINE: message" in `error`. */
bool ParseScenario(const std::string &text, const std::string &name,
                   std::vector<ScenarioCommand> *commands, std::string *error);

struct ScenarioOptions {
  std::string scriptDir;     // base of relative module paths; empty = current directory
  std::string outDir = ".";  // base of snapshot and trace files, made when missing
  std::string moduleDir;     // where bare module names are found; empty = $GAUGEHOST_MODULES
  std::ostream *out = nullptr;  // one "wrote FILE" line per file written; null = nowhere
  std::ostream *err = nullptr;  // errors, failed expects and violations; null = nowhere
};

/* Parses and runs a script held in memory; `name` is what messages call it. */
int RunScenarioText(const std::string &text, const std::string &name, const ScenarioOptions &options);

/* Reads and runs the script at `path`; relative module paths count from the
 * script's directory. */
int RunScenarioFile(const std::string &path, const ScenarioOptions &options);

#endif
