/* scenario.h - gaugehost's scenario scripts: a plain-text list of commands
 * (load a module, set variables, click, tick, snapshot, expect, print)
 * checked whole first, then run against one HostedGauge. Each verb is one row
 * of the table in scenario_verbs.cpp; docs/scenarios.md is the language's
 * reference and is checked against that table. */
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

struct ScenarioVerbInfo;

/* One command as parsed; which fields count depends on the verb. */
struct ScenarioCommand {
  int line = 0;
  const ScenarioVerbInfo *verb = nullptr;  // its row of the verb table
  int64_t repeat = 1;                      // `repeat N ...` runs the command N times
  std::string text;                        // module, file, variable name, expected text
  std::string window;                      // in a panel: the window clicked or drawn, by number or title
  int64_t a = 0, b = 0;                    // token, x/y, key id/value, string index, window id, ticks, selector
  uint32_t word = 0;                       // setword's word; click's event flags
  double value = 0;                        // set's value; tick's seconds when inSeconds
  bool flag = false;                       // window open; partner value given; tick in seconds
};

/* The most ticks one `tick` runs, counted in ticks also when given in
 * seconds: more is a typo, not a scenario. */
const int64_t kScenarioMaxTicks = 10000000;

/* A script file longer than this is refused before it is read. */
const size_t kScenarioMaxScriptBytes = 4u << 20;

/* The verbs' names and usage lines in table order, as the docs list them. */
struct ScenarioVerbUsage {
  std::string name;   // "tick", "expect text"
  std::string usage;  // "tick N", "expect text N \"TEXT\""
};
std::vector<ScenarioVerbUsage> ScenarioVerbUsages();

/* Parses a whole script. Every bad line gives one "NAME:LINE: message" line
 * in `error` (joined by newlines); returns false when there was any. */
bool ParseScenario(const std::string &text, const std::string &name, std::vector<ScenarioCommand> *commands,
                   std::string *error);

struct ScenarioOptions {
  std::string scriptDir;        // base of relative module paths; empty = current directory
  std::string outDir = ".";     // every file a script writes lands under it; made when missing
  std::string moduleDir;        // where bare module names are found; empty = $GAUGEHOST_MODULES
  bool simulator = true;        // the simulator model answers key events (docs/simulator.md)
  bool reusePictures = true;    // snapshots redraw only the gauges whose pictures changed
  std::ostream *out = nullptr;  // "wrote FILE", `print` and the closing summary; null = nowhere
  std::ostream *err = nullptr;  // errors, warnings, failed expects and violations; null = nowhere
};

/* Runs commands ParseScenario made; `name` is what messages call the script. */
int RunScenarioCommands(const std::vector<ScenarioCommand> &commands, const std::string &name,
                        const ScenarioOptions &options);

/* Parses and runs a script held in memory; `name` is what messages call it. */
int RunScenarioText(const std::string &text, const std::string &name, const ScenarioOptions &options);

/* Reads and runs the script at `path`; relative module paths count from the
 * script's directory. */
int RunScenarioFile(const std::string &path, const ScenarioOptions &options);

#endif
