/* scenario_verbs.cpp - every verb of the scenario language, each defined
 * once: its row of the table (name, usage, parse, run) at the end of the
 * file, and its parse and run functions above it. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <set>

#include "hex_text.h"
#include "modules_folder.h"
#include "nearest_name.h"
#include "number_text.h"
#include "panel_render.h"
#include "png_writer.h"
#include "renderer.h"
#include "scenario_verbs.h"
#include "stand_in_controls.h"
#include "text_file.h"

namespace fs = std::filesystem;

namespace {

const int64_t kMaxTicks = kScenarioMaxTicks;
// One day in seconds: the most a single tick line may run when written in seconds.
const double kMaxSeconds = 86400;
// The clock verb accepts from 1 to this many ticks per second.
const int64_t kMaxClock = 1000;
const int64_t kMaxRepeat = 100000;
const int64_t kInt32Min = std::numeric_limits<int32_t>::min();
const int64_t kInt32Max = std::numeric_limits<int32_t>::max();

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

/* Key ids and values read best in hex (BCD frequencies) and in decimal. */
std::string KeyText(uint64_t id, uint64_t value) {
  // Shows a key event's id and value each in hex and in decimal, side by side.
  return "key " + Hex(id) + " (" + std::to_string(id) + ") value " + Hex(value) + " (" + std::to_string(value) + ")";
}

// Tokens run from 1 to INT32_MAX; 0 and negatives are refused at parse time.
bool Token(ScenarioWords &w, size_t i, int64_t *out) { return w.Integer(i, 1, kInt32Max, "token", out); }

/* ---- Loading and the gauge's life ---- */

/* In a script that loaded a panel, the verbs that act on one gauge have
 * none to act on. */
bool SingleGauge(ScenarioWords &w, const char *verb) {
  // The panel line is known only once an earlier line loaded a panel. A load before the panel
  // passes here and is refused by ParsePanel instead.
  if (!w.state().panelLine) return true;
  return w.Fail(std::string(verb) + " acts on one gauge; this script loads a panel (line " +
                std::to_string(w.state().panelLine) + ")");
}

bool ParseLoad(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(1, 1) || !SingleGauge(w, "load")) return false;
  if (w[0].empty()) return w.Fail("load needs a module path or name");
  // Only the first load's line is kept, so a later panel line names it. Several load lines are
  // accepted.
  if (!w.state().loadLine) w.state().loadLine = w.state().line;
  c->text = w[0];
  return true;
}

/* Where bare module names are found: --modules, else $GAUGEHOST_MODULES. */
ModulesFolder ModuleDir(ScenarioRun &r) {
  ModulesFolder folder = FindModulesFolder(r.options().moduleDir);
  // When --modules was given, the folder's reported source is replaced by moduleDirFrom if that is
  // set.
  if (!r.options().moduleDir.empty() && !r.options().moduleDirFrom.empty()) folder.source = r.options().moduleDirFrom;
  return folder;
}

bool RunLoad(ScenarioRun &r, const ScenarioCommand &c) {
  std::string path, error;
  // A module that cannot be found is a script mistake (exit 2); one found but unusable is a failed
  // run (exit 1).
  if (!ResolveModule(c.text, ModuleDir(r), r.options().scriptDir, &path, &error))
    return r.Fatal(c, "load: " + error, kScenarioBadScript);
  if (!r.host().Load(path)) {
    // The violations the loader reported are printed before the fatal line that sums them up.
    r.ReportViolations(&c, "");  // the loader's own words first
    return r.Fatal(c, "load: " + path + " is not a usable gauge module", kScenarioFailed);
  }
  return true;
}

bool ParseNothing(ScenarioWords &w, ScenarioCommand *) { return w.Count(0, 0); }
// Reads c->verb->name, which ParseCommandWords sets before calling any parse function.
bool ParseGaugeOnly(ScenarioWords &w, ScenarioCommand *c) { return w.Count(0, 0) && SingleGauge(w, c->verb->name); }

/* ---- A whole panel ---- */

bool ParsePanel(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(1, 2)) return false;
  if (w.size() == 2 && w[1] != "strict") return w.Fail("panel takes FILE.cfg and, optionally, strict, not " + w[1]);
  // a is 1 when strict was given, 0 otherwise; RunPanel turns it back into a bool.
  c->a = w.size() == 2;  // strict: a module not in the folder is an error
  if (w[0].empty()) return w.Fail("a panel file name is needed");
  // At most one panel line, and none after a load line, since a panel loads all its gauges itself.
  if (w.state().panelLine) return w.Fail("a script loads one panel (line " + std::to_string(w.state().panelLine) + ")");
  if (w.state().loadLine)
    return w.Fail("this script loads a single gauge (line " + std::to_string(w.state().loadLine) +
                  "); a panel brings its own gauges");
  // From here on, parsers of later lines switch to their panel forms: click, snapshot and the text
  // verbs take a window or gauge first.
  w.state().panelLine = w.state().line;
  c->text = w[0];
  return true;
}

bool RunPanel(ScenarioRun &r, const ScenarioCommand &c) {
  const std::string scriptDir = r.options().scriptDir.empty() ? "." : r.options().scriptDir;
  // The panel path is relative to the script's directory and normalized, so .. parts are folded
  // before the containment check.
  const std::string path = (fs::path(scriptDir) / c.text).lexically_normal().string();
  // A shared script reads no panel outside the folder the user works in
  // (or names with --root), nor outside its own.
  std::string error;
  if (!FileInside(path, {r.options().root.empty() ? "." : r.options().root, scriptDir}, &error))
    return r.Fatal(c, "panel: " + error, kScenarioBadScript);
  ModulesFolder dir = ModuleDir(r);
  // Unlike load, which also takes a path, a panel finds its modules only through a modules folder,
  // so a missing one is a script mistake.
  if (dir.path.empty())
    return r.Fatal(c, "panel: the modules need --modules DIR or GAUGEHOST_MODULES", kScenarioBadScript);
  std::vector<std::string> notes;
  PanelLoadOptions options;
  options.strict = c.a != 0;
  if (!LoadPanel(path, dir, &r.host().panel(), &r.layout(), &error, &notes, options)) {
    r.ReportViolations(&c, "");
    return r.Fatal(c, "panel: " + error, kScenarioFailed);
  }
  for (const std::string &note : notes) r.Say(&c, "note: " + note);
  for (const std::string &warning : r.layout().warnings) r.Say(&c, "warning: " + warning);
  // Marks the run as holding a panel; RunClick, RunSnapshot and TextGauge switch on this at run
  // time.
  r.SetPanelLoaded();
  return true;
}

/* In a panel, a window ident names one of its windows: a state asked of
 * another would be a state no pilot sees, so asking is a mistake of the
 * script. */
bool KnownWindowIdent(ScenarioRun &r, const ScenarioCommand &c, const char *verb) {
  // Passes with no panel, when the panel gives no ident list, or when the ident is listed.
  // Otherwise the run stops as a bad script and names the known idents.
  const std::optional<std::set<int32_t>> &idents = r.host().panel().windowIdents();
  if (!r.panelLoaded() || !idents || idents->count(static_cast<int32_t>(c.a))) return true;
  std::string known;
  for (int32_t ident : *idents) known += (known.empty() ? "" : ", ") + std::to_string(ident);
  return r.Fatal(c,
                 std::string(verb) + ": the panel has no window with ident " + std::to_string(c.a) +
                     (known.empty() ? " (none of its windows has an ident)" : " (its windows' idents: " + known + ")"),
                 kScenarioBadScript);
}

/* A window of the loaded panel, by number or title. */
const PanelWindow *FindWindow(ScenarioRun &r, const ScenarioCommand &c, size_t *index) {
  // Looks the window up by number or title. On a miss, every window is listed as number and quoted
  // title, such as 1 "Main", 2 "Radio".
  std::optional<size_t> found = r.layout().FindWindow(c.window);
  if (!found) {
    std::string known;
    for (const PanelWindow &w : r.layout().file.windows)
      known += (known.empty() ? "" : ", ") + std::to_string(w.number) + " " + Quoted(w.title);
    r.Fatal(c, "the panel has no window " + Quoted(c.window) + " (it has " + known + ")", kScenarioBadScript);
    return nullptr;
  }
  *index = *found;
  return &r.layout().file.windows[*found];
}
bool RunStart(ScenarioRun &r, const ScenarioCommand &c) {
  // Start is allowed only on a loaded, not yet started gauge; running it again needs a new load
  // first.
  if (r.host().phase() == GaugePhase::kNone) return r.Fatal(c, "start: no module is loaded", kScenarioBadScript);
  if (r.host().phase() != GaugePhase::kLoaded)
    return r.Fatal(c, "start: the gauge has been started already; load it again first", kScenarioBadScript);
  r.host().Start();
  return true;
}

bool RunKill(ScenarioRun &r, const ScenarioCommand &c) {
  // Kill applies only to a gauge in the installed or initialized phase.
  if (r.host().phase() != GaugePhase::kInstalled && r.host().phase() != GaugePhase::kInitialized)
    return r.Fatal(c, "kill: the gauge is not started", kScenarioBadScript);
  r.host().Kill();
  return true;
}

bool RunUnload(ScenarioRun &r, const ScenarioCommand &c) {
  if (r.host().phase() == GaugePhase::kNone) return r.Fatal(c, "unload: no module is loaded", kScenarioBadScript);
  r.host().Unload();
  return true;
}

/* ---- The simulator's side ---- */

bool ParseSet(ScenarioWords &w, ScenarioCommand *c) {
  return w.Count(2, 2) && Token(w, 0, &c->a) && w.Real(1, "value", &c->value);
}

bool RunSet(ScenarioRun &r, const ScenarioCommand &c) {
  r.host().panel().SetToken(static_cast<int32_t>(c.a), c.value);
  return true;
}

bool ParseSetWord(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(2, 2) || !Token(w, 0, &c->a)) return false;
  // Word tokens take a 32-bit word in hex; any other token is pointed to set, which takes a real
  // number.
  if (!Panel::IsWordToken(static_cast<int32_t>(c->a)))
    return w.Fail("token " + ShownWord(w[0]) + " is not a word token (16, 18 or 27); use set");
  return w.HexWord(1, "word", &c->word);
}

bool RunSetWord(ScenarioRun &r, const ScenarioCommand &c) {
  r.host().panel().SetTokenWord(static_cast<int32_t>(c.a), c.word);
  return true;
}

bool ParseNamed(ScenarioWords &w, ScenarioCommand *c) {
  return w.Count(2, 2) && w.Name(0, &c->text) && w.Integer(1, kInt32Min, kInt32Max, "value", &c->b);
}

bool RunNamed(ScenarioRun &r, const ScenarioCommand &c) {
  // When SetNamed fails, the name is registered as a partner variable with this value. It is
  // remembered in r.partners, so a later partner line for the same name is not taken for the
  // gauge's own.
  if (!r.host().panel().SetNamed(c.text, static_cast<int32_t>(c.b))) {
    r.host().panel().RegisterPartnerVar(c.text, static_cast<int32_t>(c.b));
    r.partners.insert(c.text);
  }
  return true;
}

bool ParsePartner(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(1, 2) || !w.Name(0, &c->text)) return false;
  c->flag = w.size() == 2;
  return !c->flag || w.Integer(1, kInt32Min, kInt32Max, "value", &c->b);
}

bool RunPartner(ScenarioRun &r, const ScenarioCommand &c) {
  // A name the gauge itself registered may not be claimed as a partner's. Names this script
  // registered through named or partner are allowed again.
  if (r.host().panel().Named(c.text) && !r.partners.count(c.text))
    return r.Fatal(c, "partner: the gauge itself registers " + Quoted(c.text), kScenarioBadScript);
  // Without a value, the partner variable starts at 0.
  r.host().panel().RegisterPartnerVar(c.text, c.flag ? static_cast<int32_t>(c.b) : 0);
  r.partners.insert(c.text);
  return true;
}

bool ParseClick(ScenarioWords &w, ScenarioCommand *c) {
  // The default event flags are a left click; an optional fourth hex word replaces them.
  c->word = kMouseLeftClick;
  // In a panel a click names its window first.
  const size_t first = w.state().panelLine ? 1 : 0;
  if (!w.Count(2 + first, 3 + first)) return false;
  if (first) c->window = w[0];
  return w.Integer(first, kInt32Min, kInt32Max, "x", &c->a) && w.Integer(first + 1, kInt32Min, kInt32Max, "y", &c->b) &&
         (w.size() == 2 + first || w.HexWord(first + 2, "event flags", &c->word));
}

bool RunPanelClick(ScenarioRun &r, const ScenarioCommand &c) {
  size_t window = 0;
  const PanelWindow *w = FindWindow(r, c, &window);
  if (!w) return false;
  const std::string where = "click at " + std::to_string(c.a) + ", " + std::to_string(c.b) + " in window " +
                            std::to_string(w->number) + " " + Quoted(w->title);
  const WindowClick click =
      ClickAt(r.layout(), &r.host().panel(), window, static_cast<int>(c.a), static_cast<int>(c.b), c.word);
  // These are warnings only: the click was already delivered and the run goes on.
  if (!click.shown)
    r.Warn(c, where + ": the window is hidden");
  else if (!click.hit.gauge && !click.hit.placeholder)
    r.Warn(c, where + " reaches no gauge");
  else if (click.hit.gauge && !click.handled)
    r.Warn(c, where + " is on no clickable area of " + click.hit.gauge->host->label() + " for events " + Hex(c.word));
  return true;
}

bool RunClick(ScenarioRun &r, const ScenarioCommand &c) {
  if (r.panelLoaded()) return RunPanelClick(r, c);
  if (!r.Running(c, "click")) return false;
  HostedGauge &host = r.host();
  // Accepted as written, but a click that reaches nothing is almost always a
  // wrong coordinate.
  const ImageSize size = host.mouseSize();
  const std::string where = "click at " + std::to_string(c.a) + ", " + std::to_string(c.b);
  // An out-of-bounds or unboxed click is warned about but still sent below, so the gauge sees
  // exactly what the script wrote.
  if (c.a < 0 || c.b < 0 || c.a >= size.width || c.b >= size.height) {
    r.Warn(c,
           where + " is outside the gauge (" + std::to_string(size.width) + " x " + std::to_string(size.height) + ")");
  } else if (!host.BoxAt(static_cast<int32_t>(c.a), static_cast<int32_t>(c.b), c.word)) {
    r.Warn(c, where + " is on no clickable area for events " + Hex(c.word));
  }
  host.Click(static_cast<int32_t>(c.a), static_cast<int32_t>(c.b), c.word);
  return true;
}

bool ParseTick(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(1, 1)) return false;
  if (!w.state().firstTickLine) w.state().firstTickLine = w.state().line;
  const std::string &s = w[0];
  // The seconds form is a number directly followed by s. strtod must stop right at the s, so 1.5s
  // passes and 1.5xs fails. !(value >= 0) also refuses nan.
  if (s.size() > 1 && s.back() == 's') {
    c->flag = true;
    char *end = nullptr;
    c->value = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() - 1 || !(c->value >= 0) || c->value > kMaxSeconds)
      return w.Fail("duration " + ShownWord(s) + " is not 0s to 86400s");
    return true;
  }
  char *end = nullptr;
  std::strtod(s.c_str(), &end);
  // A count that strtod reads fully and that has ., e or E but no x, such as 2.5, gets a hint to
  // write tick 2.5s. The x test lets hex such as 0x1E reach the integer parser.
  if (end == s.c_str() + s.size() && s.find_first_of(".eE") != std::string::npos && s.find('x') == std::string::npos)
    return w.Fail("tick count " + ShownWord(s) + " is not a whole number; seconds are written with an s: tick " + s +
                  "s");
  return w.Integer(0, 0, kMaxTicks, "tick count", &c->a);
}

bool RunTick(ScenarioRun &r, const ScenarioCommand &c) {
  if (!r.Running(c, "tick")) return false;
  // Seconds become ticks on the clock current at run time and are rounded. For example, 1.5s on a
  // clock of 60 gives llround(90.0) = 90 ticks.
  int64_t ticks = c.flag ? std::llround(c.value * r.host().panel().ticksPerSecond()) : c.a;
  // Seconds count on the clock, which only the run knows.
  if (ticks > kMaxTicks)
    return r.Fatal(c,
                   "tick: " + std::to_string(ticks) + " ticks on a clock of " +
                       std::to_string(r.host().panel().ticksPerSecond()) + " a second; one tick runs at most " +
                       std::to_string(kMaxTicks),
                   kScenarioBadScript);
  r.host().Step(static_cast<int>(ticks));
  return true;
}

bool ParseClock(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(1, 1) || !w.Integer(0, 1, kMaxClock, "ticks per second", &c->a)) return false;
  // The sound is mixed on one clock for the whole run.
  if (w.state().firstTickLine)
    return w.Fail("the clock is set before the first tick (line " + std::to_string(w.state().firstTickLine) + ")");
  return true;
}

bool RunClock(ScenarioRun &r, const ScenarioCommand &c) {
  r.host().panel().SetTicksPerSecond(static_cast<uint32_t>(c.a));
  return true;
}

bool ParseSelect(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(1, 1)) return false;
  if (w[0] == "none") {
    // none is stored as -1, outside the range any parsed selector word gives here except -1
    // itself.
    c->a = -1;
    return true;
  }
  return w.Integer(0, kInt32Min, kInt32Max, "selector", &c->a);
}

bool RunSelect(ScenarioRun &r, const ScenarioCommand &c) {
  r.host().panel().SetHighlightSelector(static_cast<int32_t>(c.a));
  return true;
}

/* The simulator model: on by default, off for a script that plays the
 * aircraft itself with set and setword. */
bool ParseSim(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(1, 1)) return false;
  if (w[0] != "on" && w[0] != "off") return w.Fail("sim is \"on\" or \"off\", not " + ShownWord(w[0]));
  c->flag = w[0] == "on";
  return true;
}

bool RunSim(ScenarioRun &r, const ScenarioCommand &c) {
  r.host().panel().SetModelEnabled(c.flag);
  return true;
}

/* A command and the number of times it runs: one line for eighteen clicks. */
bool ParseRepeat(ScenarioWords &w, ScenarioCommand *c) {
  // With fewer than two words, Count fails and the message is repeat's usage.
  if (w.size() < 2) return w.Count(2, 2);
  if (!w.Integer(0, 1, kMaxRepeat, "repeat count", &c->repeat)) return false;
  if (w[1] == "repeat") return w.Fail("repeat repeats one command, not another repeat");
  std::string error;
  const int64_t times = c->repeat;
  // The rest is parsed as a full command into the same command and state, so the inner verb's
  // checks and line records apply and c->verb becomes the inner verb. The count is kept in times
  // and written back after the inner parse fills c.
  if (!ParseCommandWords(std::vector<std::string>(w.all().begin() + 1, w.all().end()), &w.state(), c, &error))
    return w.Fail(error);
  c->repeat = times;
  // A repeated tick must not get round the cap of one tick line.
  const bool seconds = c->flag && std::string(c->verb->name) == "tick";
  // For example, repeat 100 tick 200000 makes 20,000,000 ticks and is refused. repeat 10 tick
  // 9000s makes 90000 s, past 86400s, and is refused too.
  if (std::string(c->verb->name) == "tick" && (seconds ? c->value * times > kMaxSeconds : c->a * times > kMaxTicks))
    return w.Fail("repeat " + std::to_string(times) + " of this tick runs past " +
                  (seconds ? "86400s" : std::to_string(kMaxTicks) + " ticks"));
  return true;
}

/* ---- Output ---- */

bool ParseSnapshot(ScenarioWords &w, ScenarioCommand *c) {
  // In a panel a snapshot draws one window, named first.
  const size_t first = w.state().panelLine ? 1 : 0;
  // In a panel a snapshot needs both a window and a file; a single gauge needs only the file.
  if (!w.Count(1 + first, 1 + first)) return false;
  if (first) c->window = w[0];
  return w.OutputFile(first, ".png", "snapshot", &c->text);
}
bool ParseTrace(ScenarioWords &w, ScenarioCommand *c) {
  return w.Count(1, 1) && w.OutputFile(0, ".jsonl", "trace", &c->text);
}
bool ParseSound(ScenarioWords &w, ScenarioCommand *c) {
  return w.Count(1, 1) && w.OutputFile(0, ".wav", "sound", &c->text);
}

bool SnapshotWindow(ScenarioRun &r, size_t window, const std::string &path, std::string *error) {
  PanelPictures &pictures = r.pictures();
  // A render failure skips the PNG write and leaves its message in error.
  return pictures.Render(r.layout(), r.host().panel(), window, error) && WritePng(pictures.image(window), path, error);
}

bool RunSnapshot(ScenarioRun &r, const ScenarioCommand &c) {
  size_t window = 0;
  // In a panel the window must exist; for a single gauge the gauge must be running. Either miss
  // stops the run.
  if (r.panelLoaded() ? !FindWindow(r, c, &window) : !r.Running(c, "snapshot")) return false;
  // A hidden window's gauges neither run nor show: the picture would be a
  // bare background without a word.
  if (r.panelLoaded() && !r.layout().WindowShown(r.host().panel(), window))
    r.Warn(c, "snapshot of window " + Quoted(c.window) +
                  ": the window is hidden, so the picture is its background without its gauges; open it first " +
                  "(with the gauge that shows it)");
  std::string error;
  fs::path path = r.OutPath(c, &error);
  // A failed write counts as a failed run but returns true, so the script goes on to its next
  // command.
  if (error.empty() && (r.panelLoaded() ? SnapshotWindow(r, window, path.string(), &error)
                                        : RenderToPng(r.host(), path.string(), &error)))
    r.Wrote(path);
  else
    r.Failed(c, "snapshot: " + error);
  return true;
}

bool RunTrace(ScenarioRun &r, const ScenarioCommand &c) {
  std::string error;
  fs::path path = r.OutPath(c, &error);
  if (error.empty()) {
    // Opened in binary mode so the JSON lines are written with their line ends unchanged.
    std::ofstream file(path, std::ios::binary);
    file << TraceToJsonLines(r.host().panel().traceRecord());
    file.close();
    // The stream is tested after close, so an error on the final flush is caught as well.
    if (!file) error = "cannot write " + path.string();
  }
  if (error.empty() && r.host().panel().traceRecord().dropped())
    r.Say(&c, "note: " + path.string() + " holds the trace's first " + std::to_string(Trace::kMaxEvents) +
                  " events; its last line counts the " + std::to_string(r.host().panel().traceRecord().dropped()) +
                  " left out");
  if (error.empty())
    r.Wrote(path);
  else
    r.Failed(c, "trace: " + error);
  return true;
}

bool RunSound(ScenarioRun &r, const ScenarioCommand &c) {
  std::string error;
  fs::path path = r.OutPath(c, &error);
  // The real DirectSound of the Windows build plays to the sound card and
  // keeps no mix.
  if (error.empty() && !standin::Available())
    error = "the Windows build plays through the real DirectSound and has no mix to write";
  if (error.empty()) r.mix().WriteWav(path.string(), &error);
  if (error.empty() && r.mix().dropped())
    r.Say(&c, "note: " + path.string() + " holds the mix's first ten minutes; the " +
                  std::to_string(r.mix().dropped() / MixRecording::kSampleRate) + " s after them are left out");
  if (error.empty())
    r.Wrote(path);
  else
    r.Failed(c, "sound: " + error);
  return true;
}

/* ---- Print: what the gauge shows now, in the words of the matching expect ---- */

/* The gauge whose texts `print text` and `expect text` read: the script's
 * one gauge, or in a panel the gauge named by its line in the panel file,
 * by its gauge name or module name, or by FILE!GAUGE as its line has it.
 * Null, the run stopped, when the panel has none such or more than one. */
HostedGauge *TextGauge(ScenarioRun &r, const ScenarioCommand &c) {
  if (!r.panelLoaded()) return &r.host();
  const std::vector<PlacedGauge> &gauges = r.layout().gauges;
  const bool line =
      !c.gauge.empty() && c.gauge.size() < 10 && c.gauge.find_first_not_of("0123456789") == std::string::npos;
  std::vector<const PlacedGauge *> found;
  std::vector<std::string> names;
  std::string lines;
  // Every gauge is walked even after a match, to gather names for the suggestion and the list of
  // lines for the message.
  for (const PlacedGauge &g : gauges) {
    const PanelGauge &p = g.place;
    const std::string label = p.module + "!" + p.gauge;
    if (line ? p.line == std::stoi(c.gauge) : (c.gauge == p.gauge || c.gauge == p.module || c.gauge == label))
      found.push_back(&g);
    names.push_back(p.gauge);
    names.push_back(p.module);
    lines += (lines.empty() ? "" : ", ") + std::to_string(p.line) + " " + label;
  }
  if (found.size() == 1) return found[0]->host;
  std::string message;
  if (found.empty()) {
    const std::string near = line ? "" : NearestName(c.gauge, names);
    message = std::string("the panel has no gauge ") + (line ? "on line " + c.gauge : Quoted(c.gauge)) +
              (near.empty() ? "" : "; did you mean " + near + "?") + " (its gauges, by line: " + lines + ")";
  } else {
    std::string at;
    for (const PlacedGauge *g : found) at += (at.empty() ? "" : ", ") + std::to_string(g->place.line);
    message = "the panel has " + std::to_string(found.size()) + " gauges " + Quoted(c.gauge) + " (lines " + at +
              "); name one by its line";
  }
  // No match or several matches stop the run as a script mistake; callers stop on the null they
  // get.
  r.Fatal(c, std::string(c.verb->name) + ": " + message, kScenarioBadScript);
  return nullptr;
}

/* A string element: in a panel, of the gauge named first. */
bool ParseStringIndex(ScenarioWords &w, ScenarioCommand *c) {
  const size_t first = w.state().panelLine ? 1 : 0;
  if (!w.Count(1 + first, 1 + first)) return false;
  if (first) c->gauge = w[0];
  // String indexes run from 0 to 255. Whether the gauge has that element is settled at run time.
  return w.Integer(first, 0, 255, "string index", &c->a);
}
bool ParseNameOnly(ScenarioWords &w, ScenarioCommand *c) { return w.Count(1, 1) && w.Name(0, &c->text); }
bool ParseTokenOnly(ScenarioWords &w, ScenarioCommand *c) { return w.Count(1, 1) && Token(w, 0, &c->a); }
bool ParseWindowId(ScenarioWords &w, ScenarioCommand *c) {
  return w.Count(1, 1) && w.Integer(0, kInt32Min, kInt32Max, "window id", &c->a);
}

bool RunPrintText(ScenarioRun &r, const ScenarioCommand &c) {
  HostedGauge *gauge = TextGauge(r, c);
  if (!gauge) return false;
  const std::string which = (c.gauge.empty() ? "" : c.gauge + " ") + std::to_string(c.a);
  size_t count = gauge->Strings().size();
  // An index past the gauge's strings is printed as such, not failed, since print checks nothing.
  if (static_cast<size_t>(c.a) >= count)
    r.Print(c, "no string element " + which + " (the gauge has " + std::to_string(count) + ")");
  else
    r.Print(c, "text " + which + " " + Quoted(gauge->Text(static_cast<size_t>(c.a))));
  return true;
}

bool RunPrintNamed(ScenarioRun &r, const ScenarioCommand &c) {
  std::optional<int32_t> value = r.host().panel().Named(c.text);
  r.Print(c, "named " + Quoted(c.text) + " " + (value ? std::to_string(*value) : "none"));
  return true;
}

bool RunPrintToken(ScenarioRun &r, const ScenarioCommand &c) {
  const int32_t token = static_cast<int32_t>(c.a);
  std::string value = ReadableNumber(r.host().panel().Token(token));
  // Word tokens are also shown as their 32-bit word in hex.
  if (Panel::IsWordToken(token)) value += " (word " + Hex(static_cast<uint32_t>(r.host().panel().Token(token))) + ")";
  r.Print(c, "token " + std::to_string(c.a) + " " + value);
  return true;
}

bool RunPrintKeys(ScenarioRun &r, const ScenarioCommand &c) {
  const std::vector<KeyEvent> &keys = r.host().panel().keyEvents();
  // printedKeys marks how far earlier print keys lines got, so each print shows only newer events.
  // It is clamped in case the event list is now shorter.
  r.printedKeys = std::min(r.printedKeys, keys.size());
  if (r.printedKeys == keys.size()) r.Print(c, "key none");
  // A held knob or a running starter sends one event many times over: a run
  // of the same event is one line with its count.
  while (r.printedKeys < keys.size()) {
    const KeyEvent &key = keys[r.printedKeys];
    size_t times = 0;
    // Adjacent equal events fold into one line: A, A, A, B prints A with (3 times) and then B.
    for (; r.printedKeys < keys.size() && keys[r.printedKeys].id == key.id && keys[r.printedKeys].value == key.value;
         ++r.printedKeys)
      ++times;
    r.Print(c,
            "key " + Hex(key.id) + " " + Hex(key.value) + (times > 1 ? " (" + std::to_string(times) + " times)" : ""));
  }
  return true;
}

bool RunPrintWindow(ScenarioRun &r, const ScenarioCommand &c) {
  if (!KnownWindowIdent(r, c, "print window")) return false;
  r.Print(c, "window " + std::to_string(c.a) +
                 (r.host().panel().WindowOpen(static_cast<int32_t>(c.a)) ? " open" : " closed"));
  return true;
}

/* ---- Expectations ---- */

bool ParseExpectText(ScenarioWords &w, ScenarioCommand *c) {
  const size_t first = w.state().panelLine ? 1 : 0;
  if (!w.Count(2 + first, 2 + first)) return false;
  if (first) c->gauge = w[0];
  if (!w.Integer(first, 0, 255, "string index", &c->a)) return false;
  // TEXT is the word as SplitWords left it, quotes removed and escapes resolved, and it is
  // compared byte for byte.
  c->text = w[first + 1];
  return true;
}

bool RunExpectText(ScenarioRun &r, const ScenarioCommand &c) {
  HostedGauge *gauge = TextGauge(r, c);
  if (!gauge) return false;
  // Counted as an expectation before any check, so a missing string element still counts as a
  // failed expect.
  r.Expectation();
  const std::string which = (c.gauge.empty() ? "" : c.gauge + " ") + std::to_string(c.a);
  std::string expected = "expected text " + which + " " + Quoted(c.text);
  size_t count = gauge->Strings().size();
  if (static_cast<size_t>(c.a) >= count) {
    r.Failed(c, expected + ", got no string element " + std::to_string(c.a) + " (the gauge has " +
                    std::to_string(count) + ")");
  } else {
    std::string got = gauge->Text(static_cast<size_t>(c.a));
    if (got != c.text) r.Failed(c, expected + ", got " + Quoted(got));
  }
  return true;
}

bool ParseExpectKey(ScenarioWords &w, ScenarioCommand *c) {
  if (w.size() == 1 && w[0] == "none") {
    c->flag = true;
    return true;
  }
  return w.Count(2, 2) && w.Integer(0, 0, 0xFFFFFFFFll, "key id", &c->a) &&
         w.Integer(1, 0, 0xFFFFFFFFll, "key value", &c->b);
}

bool RunExpectKey(ScenarioRun &r, const ScenarioCommand &c) {
  r.Expectation();
  const std::vector<KeyEvent> &keys = r.host().panel().keyEvents();
  // checkedKeys is a cursor of its own, apart from printedKeys, so printing events does not use
  // them up for expects.
  r.checkedKeys = std::min(r.checkedKeys, keys.size());
  if (c.flag) {
    if (r.checkedKeys < keys.size()) {
      // The first unchecked event is shown, plus a count of the rest. With three unchecked events
      // the message ends "and 2 more".
      size_t more = keys.size() - r.checkedKeys - 1;
      const KeyEvent &k = keys[r.checkedKeys];
      r.Failed(c, "expected no more key events, got " + KeyText(k.id, k.value) +
                      (more ? " and " + std::to_string(more) + " more" : ""));
    }
    // Every event so far is marked checked even after a failure, so the next expect key starts at
    // newer events.
    r.checkedKeys = keys.size();
    return true;
  }
  std::string expected = "expected " + KeyText(static_cast<uint64_t>(c.a), static_cast<uint64_t>(c.b));
  if (r.checkedKeys == keys.size()) {
    r.Failed(c, expected + ", got no key event");
  } else {
    // The cursor moves past the event even when it does not match, so each expect key takes
    // exactly one event.
    const KeyEvent &k = keys[r.checkedKeys++];
    if (k.id != c.a || k.value != c.b) r.Failed(c, expected + ", got " + KeyText(k.id, k.value));
  }
  return true;
}

bool ParseExpectNamed(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(2, 2) || !w.Name(0, &c->text)) return false;
  c->flag = w[1] == "none";
  return c->flag || w.Integer(1, kInt32Min, kInt32Max, "value", &c->b);
}

bool RunExpectNamed(ScenarioRun &r, const ScenarioCommand &c) {
  r.Expectation();
  std::optional<int32_t> got = r.host().panel().Named(c.text);
  if (c.flag) {
    if (got) r.Failed(c, "expected no named variable " + Quoted(c.text) + ", got one holding " + std::to_string(*got));
    return true;
  }
  std::string expected = "expected named " + Quoted(c.text) + " " + std::to_string(c.b);
  if (!got)
    r.Failed(c, expected + ", got no such named variable");
  else if (*got != c.b)
    r.Failed(c, expected + ", got " + std::to_string(*got));
  return true;
}

/* expect token N VALUE, or N above|below VALUE: b is 0 for equal, 1 for
 * above, -1 for below. */
bool ParseExpectToken(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(2, 3) || !Token(w, 0, &c->a)) return false;
  if (w.size() == 2) return w.Real(1, "value", &c->value);
  if (w[1] != "above" && w[1] != "below")
    return w.Fail("a token is expected VALUE, \"above\" VALUE or \"below\" VALUE, not " + ShownWord(w[1]));
  // b stays 0 for the two-word form, meaning equal.
  c->b = w[1] == "above" ? 1 : -1;
  return w.Real(2, "value", &c->value);
}

bool RunExpectToken(ScenarioRun &r, const ScenarioCommand &c) {
  r.Expectation();
  const double got = r.host().panel().Token(static_cast<int32_t>(c.a));
  // Equality is exact double comparison, so a computed value such as 0.1 + 0.2 fails expect token
  // N 0.3.
  const bool holds = c.b > 0 ? got > c.value : c.b < 0 ? got < c.value : got == c.value;
  if (!holds)
    r.Failed(c, "expected token " + std::to_string(c.a) +
                    (c.b > 0   ? " above "
                     : c.b < 0 ? " below "
                               : " ") +
                    ExactNumber(c.value) + ", got " + ReadableNumber(got));
  return true;
}

/* Whether a buffer of the sound NAME sounds now. */
bool ParseExpectSound(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(2, 2) || !w.Name(0, &c->text)) return false;
  if (w[1] != "playing" && w[1] != "silent")
    return w.Fail("a sound is expected \"playing\" or \"silent\", not " + ShownWord(w[1]));
  c->flag = w[1] == "playing";
  return true;
}

bool RunExpectSound(ScenarioRun &r, const ScenarioCommand &c) {
  r.Expectation();
  // The real DirectSound of the Windows build tells the host nothing.
  if (!standin::Available()) {
    r.Failed(c, "expect sound: the Windows build plays through the real DirectSound and cannot hear it");
    return true;
  }
  const bool playing = standin::Sounding(c.text.c_str()) > 0;
  if (playing != c.flag)
    r.Failed(c, "expected sound " + Quoted(c.text) + (c.flag ? " playing" : " silent") + ", got " +
                    (playing ? "playing" : "silent"));
  return true;
}

bool ParseExpectWindow(ScenarioWords &w, ScenarioCommand *c) {
  if (!w.Count(2, 2) || !w.Integer(0, kInt32Min, kInt32Max, "window id", &c->a)) return false;
  if (w[1] != "open" && w[1] != "closed")
    return w.Fail("a window is expected \"open\" or \"closed\", not " + ShownWord(w[1]));
  c->flag = w[1] == "open";
  return true;
}

bool RunExpectWindow(ScenarioRun &r, const ScenarioCommand &c) {
  // The ident check comes before Expectation, so an unknown ident stops the run without counting
  // an expect.
  if (!KnownWindowIdent(r, c, "expect window")) return false;
  r.Expectation();
  bool open = r.host().panel().WindowOpen(static_cast<int32_t>(c.a));
  if (open != c.flag)
    r.Failed(c, "expected window " + std::to_string(c.a) + (c.flag ? " open" : " closed") + ", got " +
                    (open ? "open" : "closed"));
  return true;
}

}  // namespace

// Built once and shared. Rows of one two-word group sit together, which the first-word folding in
// ParseCommandWords needs. A null run function, as for repeat, is never called because the parsed
// command carries the inner verb.
const std::vector<ScenarioVerbInfo> &ScenarioVerbTable() {
  // The order is the docs' order. A usage with " | " has several forms.
  static const std::vector<ScenarioVerbInfo> table = {
      {"load", "load MODULE", ParseLoad, RunLoad},
      {"start", "start", ParseGaugeOnly, RunStart},
      {"kill", "kill", ParseGaugeOnly, RunKill},
      {"unload", "unload", ParseGaugeOnly, RunUnload},
      {"panel", "panel FILE.cfg [strict]", ParsePanel, RunPanel},
      {"set", "set TOKEN VALUE", ParseSet, RunSet},
      {"setword", "setword TOKEN HEX", ParseSetWord, RunSetWord},
      {"named", "named NAME VALUE", ParseNamed, RunNamed},
      {"partner", "partner NAME [VALUE]", ParsePartner, RunPartner},
      {"click", "click X Y [EVENTS] | click WINDOW X Y [EVENTS]", ParseClick, RunClick},
      {"tick", "tick N | tick SECONDSs", ParseTick, RunTick},
      {"clock", "clock TICKS_PER_SECOND", ParseClock, RunClock},
      {"select", "select SELECTOR | select none", ParseSelect, RunSelect},
      {"sim", "sim on|off", ParseSim, RunSim},
      {"repeat", "repeat N COMMAND...", ParseRepeat, nullptr},  // the command runs under its own verb
      {"snapshot", "snapshot FILE.png | snapshot WINDOW FILE.png", ParseSnapshot, RunSnapshot},
      {"trace", "trace FILE.jsonl", ParseTrace, RunTrace},
      {"sound", "sound FILE.wav", ParseSound, RunSound},
      {"print text", "print text N | print text GAUGE N", ParseStringIndex, RunPrintText},
      {"print named", "print named NAME", ParseNameOnly, RunPrintNamed},
      {"print token", "print token N", ParseTokenOnly, RunPrintToken},
      {"print keys", "print keys", ParseNothing, RunPrintKeys},
      {"print window", "print window N", ParseWindowId, RunPrintWindow},
      {"expect text", "expect text N \"TEXT\" | expect text GAUGE N \"TEXT\"", ParseExpectText, RunExpectText},
      {"expect key", "expect key ID VALUE | expect key none", ParseExpectKey, RunExpectKey},
      {"expect named", "expect named NAME VALUE | expect named NAME none", ParseExpectNamed, RunExpectNamed},
      {"expect window", "expect window ID open|closed", ParseExpectWindow, RunExpectWindow},
      {"expect token", "expect token N VALUE | expect token N above|below VALUE", ParseExpectToken, RunExpectToken},
      {"expect sound", "expect sound NAME playing|silent", ParseExpectSound, RunExpectSound},
  };
  return table;
}
