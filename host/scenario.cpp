/* scenario.cpp - runs a parsed scenario against one PanelHost: each command
 * in turn, the host's protocol violations reported with the line that
 * caused them, failed expects reported and counted, files written under the
 * output directory. */
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include "mix_recording.h"
#include "panel_host.h"
#include "renderer.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The extension added to a bare module name in Load: ".gau" on Windows builds and ".so" elsewhere,
// so "radio" with --modules mods on Linux becomes mods/radio.so.
const char kModuleSuffix[] = ".gau";
#else
const char kModuleSuffix[] = ".so";
#endif

// Escapes double quotes and backslashes with a backslash, and control bytes below 0x20 and 0x7f as
// \xNN in upper-case hex (a tab prints as \x09). Bytes of 0x80 and above pass through unchanged.
std::string Quoted(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Hex(uint64_t v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(v));
  return buffer;
}

/* Key ids and values read best in hex (BCD frequencies) and in decimal. */
std::string KeyText(uint64_t id, uint64_t value) {
  // Example: id 10 and value 0x1234 read "key 0xA (10) value 0x1234 (4660)".
  return "key " + Hex(id) + " (" + std::to_string(id) + ") value " + Hex(value) + " (" +
         std::to_string(value) + ")";
}

// The size test comes first so the compare offset cannot wrap below zero; the match is
// case-sensitive.
bool EndsWith(const std::string &s, const std::string &suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One PanelHost serves the whole script. status_ only rises through std::max, so the worst outcome
// wins: a bad script (2) outranks a failure (1).
class ScenarioRun {
 public:
  // options_ is a reference and must outlive the run. The onTick lambda captures this, so the
  // object must stay in place while host_ can tick.
  ScenarioRun(const std::string &name, const ScenarioOptions &options) : name_(name), options_(options) {
    ReportViolations(nullptr, "");  // a host that found another one active says so at birth
    host_.onTick = [this](uint32_t) { mix_.Collect(); };  // the mix is taken tick by tick
  }

  // Violations are reported after every command, including one that stops the run, so they carry
  // that command's line. A gauge still loaded at the end is unloaded, and what that causes is
  // reported with no line number.
  int Run(const std::vector<ScenarioCommand> &commands) {
    for (const ScenarioCommand &c : commands) {
      bool goOn = Execute(c);
      ReportViolations(&c, "");
      if (!goOn) break;
    }
    if (host_.phase() != GaugePhase::kNone) {
      // As the simulator closes a panel: the gauge's kill and unload are checked too.
      host_.Unload();
      ReportViolations(nullptr, "after the last line, unloading the gauge: ");
    }
    return status_;
  }

 private:
  std::ostream *Err() { return options_.err; }

  // Writes "NAME:LINE: message" to err, or "NAME: message" when there is no command. It writes
  // nothing when err is null and never changes status_.
  void Say(const ScenarioCommand *c, const std::string &message) {
    if (!options_.err) return;
    *options_.err << name_;
    if (c) *options_.err << ":" << c->line;
    *options_.err << ": " << message << "\n";
  }
  /* The gauge or the environment failed; the run goes on. */
  void Failed(const ScenarioCommand &c, const std::string &message) {
    Say(&c, message);
    status_ = std::max(status_, static_cast<int>(kScenarioFailed));
  }
  /* Returns false so that the caller stops the run. */
  bool Fatal(const ScenarioCommand &c, const std::string &message, int status) {
    Say(&c, message);
    status_ = std::max(status_, status);
    return false;
  }

  /* Prints what the host noticed since the last look; a message repeated at
   * every tick is printed once with its count. */
  void ReportViolations(const ScenarioCommand *c, const std::string &when) {
    const std::vector<std::string> &all = host_.violations();
    // A list shorter than the mark is reported from its start rather than skipped.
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
  }

  void Wrote(const fs::path &path) {
    if (options_.out) *options_.out << "wrote " << path.string() << "\n";
  }

  // Joins outDir (or "." when it is empty) with the command's text and makes any missing parent
  // directories. On failure it sets error but still returns the path, so callers test error before
  // using it.
  fs::path OutPath(const ScenarioCommand &c, std::string *error) {
    fs::path path = fs::path(options_.outDir.empty() ? "." : options_.outDir) / c.text;
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (ec) *error = "cannot make the directory " + path.parent_path().string() + ": " + ec.message();
    return path;
  }

  // Only kInitialized lets click, tick and snapshot run. kLoaded and kInstalled fall to the
  // default case, and every refusal stops the run as a bad script.
  bool Running(const ScenarioCommand &c, const char *verb) {
    switch (host_.phase()) {
      case GaugePhase::kInitialized:
        return true;
      case GaugePhase::kNone:
        return Fatal(c, std::string(verb) + ": no module is loaded", kScenarioBadScript);
      case GaugePhase::kKilled:
        return Fatal(c, std::string(verb) + ": the gauge has been killed", kScenarioBadScript);
      default:
        return Fatal(c, std::string(verb) + ": the gauge is not started", kScenarioBadScript);
    }
  }

  bool Execute(const ScenarioCommand &c);
  bool Load(const ScenarioCommand &c);
  bool Expect(const ScenarioCommand &c);

  std::string name_;
  const ScenarioOptions &options_;
  PanelHost host_;
  MixRecording mix_;
  int status_ = kScenarioPassed;
  size_t seenViolations_ = 0;
  size_t checkedKeys_ = 0;  // key events already matched by `expect key`
  std::set<std::string> partners_;
};

// A spec with a slash or backslash, or ending in .so, .gau or .dll, is a path; a relative one is
// resolved against scriptDir, not the working directory. Other specs are names looked up in
// moduleDir, then GAUGEHOST_MODULES. A missing file is a script error, while a file the host
// refuses is a failure.
bool ScenarioRun::Load(const ScenarioCommand &c) {
  const std::string &spec = c.text;
  bool isPath = spec.find('/') != std::string::npos || spec.find('\\') != std::string::npos ||
                EndsWith(spec, ".so") || EndsWith(spec, ".gau") || EndsWith(spec, ".dll");
  fs::path path;
  if (isPath) {
    path = spec;
    if (path.is_relative()) path = fs::path(options_.scriptDir.empty() ? "." : options_.scriptDir) / path;
  } else {
    std::string dir = options_.moduleDir;
    if (dir.empty()) {
      const char *env = std::getenv("GAUGEHOST_MODULES");
      if (env) dir = env;
    }
    if (dir.empty())
      return Fatal(c, "load: the module name " + Quoted(spec) + " needs --modules DIR or GAUGEHOST_MODULES",
                   kScenarioBadScript);
    path = fs::path(dir) / (spec + kModuleSuffix);
  }
  std::error_code ec;
  if (!fs::is_regular_file(path, ec))
    return Fatal(c, "load: no module file at " + path.string(), kScenarioBadScript);
  if (!host_.Load(path.string())) {
    // The host's own reasons are printed first, under this line, before the closing message.
    ReportViolations(&c, "");
    return Fatal(c, "load: " + path.string() + " is not a usable gauge module", kScenarioFailed);
  }
  return true;
}

// Returns false only through Fatal, which ends the run; the expect verbs fall through to Expect,
// which never stops it.
bool ScenarioRun::Execute(const ScenarioCommand &c) {
  switch (c.verb) {
    case ScenarioVerb::kLoad:
      return Load(c);
    case ScenarioVerb::kStart:
      // Start needs exactly kLoaded, so a gauge that was started or killed must be loaded again
      // first.
      if (host_.phase() == GaugePhase::kNone) return Fatal(c, "start: no module is loaded", kScenarioBadScript);
      if (host_.phase() != GaugePhase::kLoaded)
        return Fatal(c, "start: the gauge has been started already; load it again first", kScenarioBadScript);
      host_.Start();
      return true;
    case ScenarioVerb::kSet:
      host_.SetToken(static_cast<int32_t>(c.a), c.value);
      return true;
    case ScenarioVerb::kSetWord:
      host_.SetTokenWord(static_cast<int32_t>(c.a), c.word);
      return true;
    case ScenarioVerb::kNamed:
      // When the host will not set the name, it is registered as a partner variable and
      // remembered, so a later `partner` on the same name is not refused.
      if (!host_.SetNamed(c.text, static_cast<int32_t>(c.b))) {
        host_.RegisterPartnerVar(c.text, static_cast<int32_t>(c.b));
        partners_.insert(c.text);
      }
      return true;
    case ScenarioVerb::kPartner:
      // Refused only when the name exists and the script did not register it itself; without a
      // given value (flag false) the partner starts at 0.
      if (host_.Named(c.text) && !partners_.count(c.text))
        return Fatal(c, "partner: the gauge itself registers " + Quoted(c.text), kScenarioBadScript);
      host_.RegisterPartnerVar(c.text, c.flag ? static_cast<int32_t>(c.b) : 0);
      partners_.insert(c.text);
      return true;
    case ScenarioVerb::kClick:
      if (!Running(c, "click")) return false;
      host_.Click(static_cast<int32_t>(c.a), static_cast<int32_t>(c.b), c.word);
      return true;
    case ScenarioVerb::kTick: {
      if (!Running(c, "tick")) return false;
      // Seconds are converted with llround, so 2.5 s on an 18-tick clock gives 45 ticks. The limit
      // is checked before the count is narrowed to int for Step.
      int64_t ticks = c.flag ? std::llround(c.value * host_.ticksPerSecond()) : c.a;
      if (ticks > kScenarioMaxTicks)
        return Fatal(c, "tick: " + std::to_string(ticks) + " ticks on a clock of " +
                            std::to_string(host_.ticksPerSecond()) + " a second; one tick runs at most " +
                            std::to_string(kScenarioMaxTicks),
                     kScenarioBadScript);
      host_.Step(static_cast<int>(ticks));
      return true;
    }
    case ScenarioVerb::kSelect:
      host_.SetHighlightSelector(static_cast<int32_t>(c.a));
      return true;
    case ScenarioVerb::kClock:
      host_.SetTicksPerSecond(static_cast<uint32_t>(c.a));
      return true;
    case ScenarioVerb::kSnapshot: {
      if (!Running(c, "snapshot")) return false;
      std::string error;
      fs::path path = OutPath(c, &error);
      // Rendering is tried only when OutPath succeeded. A failed write is counted as a failure,
      // but the run goes on.
      if (error.empty() && RenderToPng(host_, path.string(), &error))
        Wrote(path);
      else
        Failed(c, "snapshot: " + error);
      return true;
    }
    case ScenarioVerb::kTrace: {
      std::string error;
      fs::path path = OutPath(c, &error);
      if (error.empty()) {
        std::ofstream file(path, std::ios::binary);
        file << TraceToJsonLines(host_.traceRecord());
        file.close();
        // The stream is closed before its state is tested, so an error that shows up only on the
        // final flush is still caught.
        if (!file) error = "cannot write " + path.string();
      }
      if (error.empty() && host_.traceRecord().dropped())
        Say(&c, "note: " + path.string() + " holds the trace's first " + std::to_string(Trace::kMaxEvents) +
                    " events; its last line counts the " + std::to_string(host_.traceRecord().dropped()) +
                    " left out");
      if (error.empty())
        Wrote(path);
      else
        Failed(c, "trace: " + error);
      return true;
    }
    case ScenarioVerb::kSound: {
      std::string error;
      fs::path path = OutPath(c, &error);
#ifdef _WIN32
      // The real DirectSound plays to the sound card and keeps no mix.
      if (error.empty()) error = "the Windows build plays through the real DirectSound and has no mix to write";
#else
      // Only non-Windows builds write the WAV; on Windows error is always set, so every sound
      // command fails there.
      if (error.empty()) mix_.WriteWav(path.string(), &error);
#endif
      if (error.empty() && mix_.dropped())
        Say(&c, "note: " + path.string() + " holds the mix's first ten minutes; the " +
                    std::to_string(mix_.dropped() / MixRecording::kSampleRate) + " s after them are left out");
      if (error.empty())
        Wrote(path);
      else
        Failed(c, "sound: " + error);
      return true;
    }
    case ScenarioVerb::kKill:
      // Kill is accepted once the gauge is installed or initialised; unload below is accepted in
      // any phase except kNone.
      if (host_.phase() != GaugePhase::kInstalled && host_.phase() != GaugePhase::kInitialized)
        return Fatal(c, "kill: the gauge is not started", kScenarioBadScript);
      host_.Kill();
      return true;
    case ScenarioVerb::kUnload:
      if (host_.phase() == GaugePhase::kNone) return Fatal(c, "unload: no module is loaded", kScenarioBadScript);
      host_.Unload();
      return true;
    default:
      return Expect(c);
  }
}

// Always returns true: a failed expectation raises status_ but never stops the script.
bool ScenarioRun::Expect(const ScenarioCommand &c) {
  switch (c.verb) {
    case ScenarioVerb::kExpectText: {
      std::string expected = "expected text " + std::to_string(c.a) + " " + Quoted(c.text);
      size_t count = host_.Strings().size();
      // A negative index becomes a huge size_t, so "expect text -1" reports no string element -1
      // rather than indexing.
      if (static_cast<size_t>(c.a) >= count) {
        Failed(c, expected + ", got no string element " + std::to_string(c.a) + " (the gauge has " +
                      std::to_string(count) + ")");
      } else {
        std::string got = host_.Text(static_cast<size_t>(c.a));
        if (got != c.text) Failed(c, expected + ", got " + Quoted(got));
      }
      break;
    }
    case ScenarioVerb::kExpectKey: {
      const std::vector<KeyEvent> &keys = host_.keyEvents();
      // checkedKeys_ is a cursor into the host's key events, clamped in case the list shrank; each
      // `expect key` consumes one event in order. With events A and B, "expect key A" and "expect
      // key B" pass, and a third reports no key event.
      checkedKeys_ = std::min(checkedKeys_, keys.size());
      std::string expected = "expected " + KeyText(static_cast<uint64_t>(c.a), static_cast<uint64_t>(c.b));
      if (checkedKeys_ == keys.size()) {
        Failed(c, expected + ", got no key event");
      } else {
        const KeyEvent &k = keys[checkedKeys_++];
        if (k.id != c.a || k.value != c.b) Failed(c, expected + ", got " + KeyText(k.id, k.value));
      }
      break;
    }
    case ScenarioVerb::kExpectNoKey: {
      const std::vector<KeyEvent> &keys = host_.keyEvents();
      checkedKeys_ = std::min(checkedKeys_, keys.size());
      if (checkedKeys_ < keys.size()) {
        // more counts the unchecked events after the one shown, so three unchecked events read
        // "... and 2 more". The cursor then jumps to the end either way.
        size_t more = keys.size() - checkedKeys_ - 1;
        const KeyEvent &k = keys[checkedKeys_];
        Failed(c, "expected no more key events, got " + KeyText(k.id, k.value) +
                      (more ? " and " + std::to_string(more) + " more" : ""));
      }
      checkedKeys_ = keys.size();
      break;
    }
    case ScenarioVerb::kExpectNamed: {
      std::optional<int32_t> got = host_.Named(c.text);
      std::string expected = "expected named " + Quoted(c.text) + " " + std::to_string(c.b);
      // An absent variable and a wrong value are reported differently.
      if (!got)
        Failed(c, expected + ", got no such named variable");
      else if (*got != c.b)
        Failed(c, expected + ", got " + std::to_string(*got));
      break;
    }
    case ScenarioVerb::kExpectNoNamed: {
      std::optional<int32_t> got = host_.Named(c.text);
      if (got)
        Failed(c, "expected no named variable " + Quoted(c.text) + ", got one holding " + std::to_string(*got));
      break;
    }
    case ScenarioVerb::kExpectWindow: {
      bool open = host_.WindowOpen(static_cast<int32_t>(c.a));
      // c.flag holds the expected state: true for open, false for closed.
      if (open != c.flag)
        Failed(c, "expected window " + std::to_string(c.a) + (c.flag ? " open" : " closed") + ", got " +
                      (open ? "open" : "closed"));
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace

// The whole script is parsed before anything runs, so a bad line anywhere returns 2 with no
// command executed; the parser's message already carries the name and line.
int RunScenarioText(const std::string &text, const std::string &name, const ScenarioOptions &options) {
  std::vector<ScenarioCommand> commands;
  std::string error;
  if (!ParseScenario(text, name, &commands, &error)) {
    if (options.err) *options.err << error << "\n";
    return kScenarioBadScript;
  }
  return ScenarioRun(name, options).Run(commands);
}

// Anything but a readable regular file is a script error. scriptDir becomes the script's parent,
// so "load gauges/x.so" in tests/a.scn opens tests/gauges/x.so; a bare script name gives an empty
// scriptDir, which Load treats as ".".
int RunScenarioFile(const std::string &path, const ScenarioOptions &options) {
  std::error_code ec;
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  if (fs::is_regular_file(path, ec) && file.is_open()) text << file.rdbuf();
  if (!fs::is_regular_file(path, ec) || !file.is_open() || file.bad()) {
    if (options.err) *options.err << path << ": cannot read the script\n";
    return kScenarioBadScript;
  }
  ScenarioOptions withDir = options;
  withDir.scriptDir = fs::path(path).parent_path().string();
  return RunScenarioText(text.str(), path, withDir);
}
