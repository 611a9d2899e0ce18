/* scenario.cpp - runs a parsed scenario against one HostedGauge: each command
 * in turn (its verb's run), the host's protocol violations reported with the
 * line that caused them, failed expects reported and counted, and one line
 * at the end of a run that passed. */
#include "scenario.h"
#include "text_file.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "scenario_verbs.h"

namespace fs = std::filesystem;

ScenarioRun::ScenarioRun(const std::string &name, const ScenarioOptions &options)
    : name_(name), options_(options), pictures_(options.reusePictures) {
  ReportViolations(nullptr, "");                        // a host that found another one active says so at birth
  host_.onTick = [this](uint32_t) { mix_.Collect(); };  // the mix is taken tick by tick
  host_.panel().SetModelEnabled(options.simulator);
}

int ScenarioRun::Run(const std::vector<ScenarioCommand> &commands) {
  bool stopped = false;
  for (const ScenarioCommand &c : commands) {
    warnedThisLine = false;
    bool goOn = true;
    for (int64_t i = 0; i < c.repeat && goOn; ++i) {
      goOn = c.verb->run(*this, c);
      ReportViolations(&c, "");
    }
    if (!goOn) {
      stopped = true;
      break;
    }
  }
  if (host_.phase() != GaugePhase::kNone) {
    // As the simulator closes a panel: the gauge's kill and unload are checked too.
    host_.Unload();
    ReportViolations(nullptr, "after the last line, unloading the gauge: ");
  }
  if (status_ == kScenarioPassed && !stopped && options_.out) {
    *options_.out << name_ << ": passed: " << expectations_ << (expectations_ == 1 ? " expectation" : " expectations")
                  << " checked, ";
    if (filesWritten_ == 0)
      *options_.out << "no files written\n";
    else
      *options_.out << filesWritten_ << (filesWritten_ == 1 ? " file" : " files") << " written under "
                    << (options_.outDir.empty() ? "." : options_.outDir) << "\n";
  }
  return status_;
}

void ScenarioRun::Say(const ScenarioCommand *c, const std::string &message) {
  if (!options_.err) return;
  *options_.err << name_;
  if (c) *options_.err << ":" << c->line;
  *options_.err << ": " << message << "\n";
}

void ScenarioRun::Warn(const ScenarioCommand &c, const std::string &message) {
  if (warnedThisLine) return;
  warnedThisLine = true;
  Say(&c, "warning: " + message);
}

void ScenarioRun::Failed(const ScenarioCommand &c, const std::string &message) {
  Say(&c, message);
  status_ = std::max(status_, static_cast<int>(kScenarioFailed));
}

bool ScenarioRun::Fatal(const ScenarioCommand &c, const std::string &message, int status) {
  Say(&c, message);
  status_ = std::max(status_, status);
  return false;
}

bool ScenarioRun::Running(const ScenarioCommand &c, const char *verb) {
  if (panelLoaded_) return true;  // its gauges started as it loaded
  switch (host_.phase()) {
    case GaugePhase::kInitialized: return true;
    case GaugePhase::kNone: return Fatal(c, std::string(verb) + ": no module is loaded", kScenarioBadScript);
    case GaugePhase::kKilled: return Fatal(c, std::string(verb) + ": the gauge has been killed", kScenarioBadScript);
    default: return Fatal(c, std::string(verb) + ": the gauge is not started", kScenarioBadScript);
  }
}

void ScenarioRun::Print(const ScenarioCommand &c, const std::string &message) {
  if (options_.out) *options_.out << name_ << ":" << c.line << ": " << message << "\n";
}

/* Prints what the host noticed since the last look; a message repeated at
 * every tick is printed once with its count. */
void ScenarioRun::ReportViolations(const ScenarioCommand *c, const std::string &when) {
  const std::vector<std::string> &all = host_.violations();
  if (seenViolations_ > all.size()) seenViolations_ = 0;
  std::vector<std::pair<std::string, int>> fresh;
  for (size_t i = seenViolations_; i < all.size(); ++i) {
    auto it = std::find_if(fresh.begin(), fresh.end(), [&](const auto &f) { return f.first == all[i]; });
    if (it == fresh.end())
      fresh.emplace_back(all[i], 1);
    else
      ++it->second;
  }
  seenViolations_ = all.size();
  for (const auto &f : fresh) {
    std::string times = f.second > 1 ? " (" + std::to_string(f.second) + " times)" : "";
    Say(c, when + "protocol violation: " + f.first + times);
    status_ = std::max(status_, static_cast<int>(kScenarioFailed));
  }
  // What the host could not see is said, not failed: the gauge did nothing
  // wrong.
  const std::vector<std::string> &warnings = host_.panel().warnings();
  if (seenWarnings_ > warnings.size()) seenWarnings_ = 0;
  for (size_t i = seenWarnings_; i < warnings.size(); ++i) Say(c, when + "warning: " + warnings[i]);
  seenWarnings_ = warnings.size();
}

void ScenarioRun::Wrote(const fs::path &path) {
  ++filesWritten_;
  if (options_.out) *options_.out << "wrote " << path.string() << "\n";
}

fs::path ScenarioRun::OutPath(const ScenarioCommand &c, std::string *error) {
  // The parse refused absolute names and ".." parts, so this stays under outDir.
  fs::path path = fs::path(options_.outDir.empty() ? "." : options_.outDir) / c.text;
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) *error = "cannot make the directory " + path.parent_path().string() + ": " + ec.message();
  return path;
}

int RunScenarioText(const std::string &text, const std::string &name, const ScenarioOptions &options) {
  std::vector<ScenarioCommand> commands;
  std::string error;
  if (!ParseScenario(text, name, &commands, &error)) {
    if (options.err) *options.err << error << "\n";
    return kScenarioBadScript;
  }
  return RunScenarioCommands(commands, name, options);
}

int RunScenarioCommands(const std::vector<ScenarioCommand> &commands, const std::string &name,
                        const ScenarioOptions &options) {
  return ScenarioRun(name, options).Run(commands);
}

int RunScenarioFile(const std::string &path, const ScenarioOptions &options) {
  std::string text, error;
  if (!ReadRegularFile(path, kScenarioMaxScriptBytes, &text, &error)) {
    if (options.err) *options.err << error << "; cannot read the script\n";
    return kScenarioBadScript;
  }
  ScenarioOptions withDir = options;
  withDir.scriptDir = fs::path(path).parent_path().string();
  return RunScenarioText(text, path, withDir);
}
