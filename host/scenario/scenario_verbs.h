/* scenario_verbs.h - the inside of the scenario language: the verb table
 * (name, usage, parse, run), the word reader each verb's parse uses and the
 * run state each verb's run acts on. Adding a verb is one row of the table
 * in scenario_verbs.cpp plus its two functions. */
#ifndef GAUGE_HOST_SCENARIO_VERBS_H
#define GAUGE_HOST_SCENARIO_VERBS_H

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "hosted_gauge.h"
#include "mix_recording.h"
#include "panel_layout.h"
#include "panel_render.h"
#include "scenario.h"

/* What one script's parse remembers from line to line. */
struct ScenarioParseState {
  int line = 0;           // the line being read
  int firstTickLine = 0;  // the clock may only be set before it
  int loadLine = 0;       // the first `load`: a single gauge
  int panelLine = 0;      // the `panel`: click and snapshot name a window
};

/* The words of one command after its verb's name, with helpers that read
 * them and keep the line's first mistake. */
class ScenarioWords {
 public:
  ScenarioWords(std::vector<std::string> words, const char *usage, ScenarioParseState *state)
      : words_(std::move(words)), usage_(usage), state_(state) {}

  size_t size() const { return words_.size(); }
  const std::string &operator[](size_t i) const { return words_[i]; }
  const std::vector<std::string> &all() const { return words_; }
  ScenarioParseState &state() { return *state_; }
  const std::string &error() const { return error_; }

  /* False, with the usage as the mistake, unless min..max words follow. */
  bool Count(size_t min, size_t max);
  bool Fail(const std::string &message);
  /* Decimal, or hex after 0x; the mistake names the range. */
  bool Integer(size_t i, int64_t min, int64_t max, const char *what, int64_t *out);
  /* Any number strtod reads whole, nan and inf included. */
  bool Real(size_t i, const char *what, double *out);
  /* One to eight hex digits, 0x optional. */
  bool HexWord(size_t i, const char *what, uint32_t *out);
  bool Name(size_t i, std::string *out);
  /* A file the script writes: relative, no `..` part, ending in `suffix`;
   * `what` names it in the message ("snapshot"). */
  bool OutputFile(size_t i, const char *suffix, const char *what, std::string *out);
  /* A file the script reads beside it: relative, no `..` part. */
  bool InputFile(size_t i, const char *what, std::string *out);

 private:
  std::vector<std::string> words_;
  const char *usage_;
  ScenarioParseState *state_;
  std::string error_;
};

/* A word as a message shows it: quoted, control bytes escaped, cut short. */
std::string ShownWord(const std::string &word);

/* Parses one command's words (verb first) into `command`; false with the
 * reason in `error`. `repeat` parses its command through here. */
bool ParseCommandWords(const std::vector<std::string> &words, ScenarioParseState *state, ScenarioCommand *command,
                       std::string *error);

/* One run of a script against one HostedGauge: what the verbs' run functions
 * act on and report through. */
class ScenarioRun {
 public:
  ScenarioRun(const std::string &name, const ScenarioOptions &options);
  int Run(const std::vector<ScenarioCommand> &commands);

  HostedGauge &host() { return host_; }
  /* The sound of the run, taken from the mixer tick by tick. */
  MixRecording &mix() { return mix_; }
  /* The panel a `panel` line loaded; its gauges run in host()'s panel. */
  PanelLayout &layout() { return layout_; }
  bool panelLoaded() const { return panelLoaded_; }
  /* The panel's windows as snapshots last drew them. */
  PanelPictures &pictures() { return pictures_; }
  void SetPanelLoaded() { panelLoaded_ = true; }
  const ScenarioOptions &options() const { return options_; }

  void Say(const ScenarioCommand *c, const std::string &message);
  /* Almost always a mistake in the script, but the run goes on as it is. */
  void Warn(const ScenarioCommand &c, const std::string &message);
  /* The gauge or the environment failed; the run goes on. */
  void Failed(const ScenarioCommand &c, const std::string &message);
  /* Returns false so that the run stops at this line. */
  bool Fatal(const ScenarioCommand &c, const std::string &message, int status);
  /* Whether the gauge runs; stops the run with a script error if not. */
  bool Running(const ScenarioCommand &c, const char *verb);
  void Expectation() { ++expectations_; }
  /* A line on standard output: `print`'s answers. */
  void Print(const ScenarioCommand &c, const std::string &message);
  /* The file's place under the output directory, its folders made. */
  std::filesystem::path OutPath(const ScenarioCommand &c, std::string *error);
  void Wrote(const std::filesystem::path &path);

  size_t checkedKeys = 0;  // key events already matched by `expect key`
  size_t printedKeys = 0;  // key events already shown by `print keys`
  std::set<std::string> partners;
  bool warnedThisLine = false;  // a repeated line warns once

  /* Prints what the host noticed since the last look, with the line. */
  void ReportViolations(const ScenarioCommand *c, const std::string &when);

 private:
  std::string name_;
  const ScenarioOptions &options_;
  HostedGauge host_;
  MixRecording mix_;
  PanelLayout layout_;
  PanelPictures pictures_;
  bool panelLoaded_ = false;
  int status_ = kScenarioPassed;
  size_t seenViolations_ = 0;
  size_t seenWarnings_ = 0;
  int expectations_ = 0;
  int filesWritten_ = 0;
};

/* One verb of the language. */
struct ScenarioVerbInfo {
  const char *name;   // the command's first word, or two words ("expect text")
  const char *usage;  // as the docs and the messages show it
  bool (*parse)(ScenarioWords &words, ScenarioCommand *command);  // words after the name
  /* False stops the run. Null for a verb whose parse hands the command to
   * another verb (repeat). */
  bool (*run)(ScenarioRun &run, const ScenarioCommand &command);
};

const std::vector<ScenarioVerbInfo> &ScenarioVerbTable();

#endif
