/* bridge.cpp - what the page calls in the browser's program: the demo panel
 * loaded from the embedded files, or a user's own panel from the files the
 * page wrote into the program's file system, run tick by tick, drawn window by window,
 * clicked, its simulator variables set, its sound and trace handed out.
 *
 * Plain C functions over one panel; the page reads strings and pixels out
 * of the program's memory. Every input is checked here, since the page
 * passes on whatever a user typed: a bad one changes nothing and answers 0.
 */
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "aircraft.h"
#include "area_names.h"
#include "carried_modules.h"
#include "contract.h"
#include "event_names.h"
#include "fuel_math.h"
#include "hosted_gauge.h"
#include "image.h"
#include "later_parts.h"
#include "panel.h"
#include "panel_layout.h"
#include "panel_render.h"
#include "scale_map.h"
#include "screen_render.h"
#include "sim_token_names.h"
#include "sim_tokens.h"
#include "stand_in_controls.h"
#include "trace.h"

namespace {

const char *const kPanelFile = "/panel/panel.cfg";
/* Where the page writes the files of a user's own panel, one folder deep. */
const char *const kOwnFolder = "/own";
/* Where the panel's modules are looked up: the linked-in registry. */
const char *const kModuleDir = "/modules";
/* The simulator variables the page may set, with the range each takes;
 * the page knows them by their names (sim_token_names.h). */
struct SettableToken {
  int32_t token;
  double low, high;
  /* The unit a pilot reads it in, as the aircraft's table shows it, and how
   * many of that unit one of the token's makes. */
  const char *unit;
  double (*perToken)();
};
/* Pounds from the fuel dial's own conversion, read far below its limit. */
const double kBelowLimits = 1e6;
double MainPounds() { return MainReadoutFromQuantity(kBelowLimits) * 1000 / kBelowLimits; }
double AuxPounds() { return AuxReadoutFromQuantity(kBelowLimits) * 1000 / kBelowLimits; }
double Engine3Percent() { return 100 / kEngine3FullSpeed; }
const SettableToken kSettable[] = {
    {kTokenFuelMain, 0, 2e7, "lb", MainPounds},  // the fuel gauge's units (9020200 is its 25)
    {kTokenFuelAux, 0, 2e7, "lb", AuxPounds},    // (14069000 is its 5)
    {kTokenEngine3Speed, 0, kEngine3FullSpeed, "%", Engine3Percent},
};
/* The 32-bit word tokens the page fills in. */
const int32_t kWordTokens[] = {kTokenNavFrequency, kTokenAdfDigits, kTokenAdfExtension};
/* Distinct violations kept for the page; a long run repeats the same few. */
const size_t kMaxViolations = 100;

struct Session {
  Panel panel;
  PanelLayout layout;
  PanelPictures pictures;
  int rendered = -1;        // the window PanelPixels hands out
  int32_t changed[4] = {};  // x, y, width, height of what its last render changed
  std::vector<int16_t> samples;
  std::string text;  // the last string handed out
  std::set<std::string> violations;
  std::vector<std::string> violationOrder;
};

std::unique_ptr<Session> session;
std::string lastError;
/* What the reader skipped in the panel last loaded, one note a line. */
std::string lastNotes;

const char *Hand(const std::string &s) {
  session->text = s;
  return session->text.c_str();
}

bool ValidWindow(int window) {
  return session && window >= 0 && static_cast<size_t>(window) < session->layout.file.windows.size();
}

/* Keeps what the gauges did wrong before the log is cleared. */
void KeepViolations() {
  for (const std::string &v : session->panel.Violations())
    if (session->violations.size() < kMaxViolations && session->violations.insert(v).second)
      session->violationOrder.push_back(v);
}

/* The `index`th of every module's parts of later_parts.h, in the order
 * sounds.bin holds them, or null. */
const LaterPart *LaterPartAt(int index) {
  if (index < 0) return nullptr;
  for (const LaterParts *const *module = kLaterParts; *module; ++module) {
    if (static_cast<uint32_t>(index) < (*module)->count) return &(*module)->parts[index];
    index -= static_cast<int>((*module)->count);
  }
  return nullptr;
}

/* Loads the panel file at `path` with the linked-in modules; a gauge of a
 * module the page does not carry is a placeholder, as on the command line.
 * The modules' folder is made, empty, so that the lookup can say where it
 * looked: the linked-in modules are found in it by name. */
int Start(const std::string &path) {
  if (session) return 0;
  std::string error;
  std::vector<std::string> notes;
  std::error_code ec;
  std::filesystem::create_directories(kModuleDir, ec);
  session.reset(new Session);
  const ModulesFolder carried{kModuleDir, "the modules this page carries"};
  if (!LoadPanel(path, carried, &session->panel, &session->layout, &error, &notes)) {
    lastError = error;
    session.reset();
    return 0;
  }
  lastNotes.clear();
  for (const std::string &note : notes) lastNotes += note + "\n";
  for (const std::string &warning : session->layout.warnings) lastNotes += "warning: " + warning + "\n";
  return 1;
}

/* A name of one file in the page's own folder: no folder part ('/', or
 * '\\' as a Windows user writes one), not "." or "..", no NUL. Else false,
 * with the reason in lastError. */
bool PlainFileName(const std::string &name) {
  if (!name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos) return true;
  lastError = "\"" + name + "\" is not a plain file name: give a panel's files by their names alone, without a folder";
  return false;
}

}  // namespace

extern "C" {

/* Loads the demo panel and starts every gauge; 1 on success, else 0 with
 * the reason in PanelError. Called once: a page that resets makes a new
 * program, since a linked-in module's static data is laid only once. */
EMSCRIPTEN_KEEPALIVE int PanelStart() { return session ? 1 : Start(kPanelFile); }

/* Whether the page may write a file of a user's own panel by `name` into
 * the folder it keeps them in: 1 for a plain file name, else 0 with the
 * reason in PanelError. A name with a folder in it would land elsewhere in
 * the program's files (over its fonts, say), so none is taken. */
EMSCRIPTEN_KEEPALIVE int PanelOwnFileName(const char *name) { return PlainFileName(name ? name : "") ? 1 : 0; }

/* Loads a user's panel file instead, `name` in the folder the page wrote
 * it and its backgrounds to, and starts it as PanelStart does the demo. The
 * folder becomes the current one so that messages name the file as the
 * user called it ("my.cfg:4: ..."). A name with a path in it is refused. */
EMSCRIPTEN_KEEPALIVE int PanelStartFile(const char *name) {
  const std::string file = name ? name : "";
  if (!PlainFileName(file)) return 0;
  if (chdir(kOwnFolder) != 0) {
    lastError = "the page wrote no files for its own panel";
    return 0;
  }
  return Start(file);
}

EMSCRIPTEN_KEEPALIVE const char *PanelError() { return lastError.c_str(); }

/* What the panel file held that this host skips (unknown sections and
 * keys), as gaugehost panel notes it: one note a line. */
EMSCRIPTEN_KEEPALIVE const char *PanelNotes() { return lastNotes.c_str(); }

/* Runs `ticks` panel cycles (0 to 1000); the sound they made waits for
 * PanelTakeSamples. */
EMSCRIPTEN_KEEPALIVE int PanelStep(int ticks) {
  if (!session || ticks < 0 || ticks > 1000) return 0;
  for (int i = 0; i < ticks; ++i) session->panel.Step(1);
  return 1;
}

EMSCRIPTEN_KEEPALIVE uint32_t PanelTick() { return session ? session->panel.tick() : 0; }

EMSCRIPTEN_KEEPALIVE int PanelWindowCount() {
  return session ? static_cast<int>(session->layout.file.windows.size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const char *PanelWindowTitle(int window) {
  return ValidWindow(window) ? Hand(session->layout.file.windows[window].title) : "";
}

EMSCRIPTEN_KEEPALIVE int PanelWindowWidth(int window) {
  return ValidWindow(window) ? session->layout.file.windows[window].designWidth : 0;
}

EMSCRIPTEN_KEEPALIVE int PanelWindowHeight(int window) {
  return ValidWindow(window) ? session->layout.heights[window] : 0;
}

EMSCRIPTEN_KEEPALIVE int PanelWindowShown(int window) {
  return ValidWindow(window) && session->layout.WindowShown(session->panel, window);
}

/* Brings a window's picture up to date (RGBA, width x height, at
 * PanelPixels): 0 on failure, 1 when it is as the last render of this
 * window left it, 2 when the part PanelChanged gives changed. */
EMSCRIPTEN_KEEPALIVE int PanelRender(int window) {
  if (!ValidWindow(window)) return 0;
  std::string error;
  if (!session->pictures.Render(session->layout, session->panel, window, &error)) {
    lastError = error;
    session->rendered = -1;
    return 0;
  }
  session->rendered = window;
  const WindowRect r = session->pictures.changed(window);
  session->changed[0] = r.x;
  session->changed[1] = r.y;
  session->changed[2] = r.width;
  session->changed[3] = r.height;
  return r.empty() ? 1 : 2;
}

EMSCRIPTEN_KEEPALIVE const uint8_t *PanelPixels() {
  if (!session || session->rendered < 0) return nullptr;
  const Image &image = session->pictures.image(static_cast<size_t>(session->rendered));
  return image.rgba.empty() ? nullptr : image.rgba.data();
}

/* The part of the window the last PanelRender changed: four int32 words,
 * x, y, width, height. */
EMSCRIPTEN_KEEPALIVE const int32_t *PanelChanged() { return session ? session->changed : nullptr; }

/* A mouse event at x, y of a shown window, to the gauge on top there. 1
 * when it reached a gauge. */
EMSCRIPTEN_KEEPALIVE int PanelClick(int window, int x, int y, uint32_t events) {
  if (!ValidWindow(window)) return 0;
  return ClickAt(session->layout, &session->panel, window, x, y, events).hit.gauge ? 1 : 0;
}

/* The contract's numbers the page goes by, as one JSON object, so that the
 * page writes none of them itself: the left button's and the knob's event
 * flags, the ticks a second, the cursors by name, the word tokens and the
 * settable tokens by name, the latter with their ranges; the key events by
 * name (event_names.h), engine 3's states and full speed, the modules the
 * program carries, and the folder a user's own panel is written to. */
EMSCRIPTEN_KEEPALIVE const char *PanelNumbers() {
  static std::string json;
  if (!json.empty()) return json.c_str();
  json = "{\"leftClick\":" + std::to_string(kMouseLeftClick) + ",\"knob\":" + std::to_string(kMouseKnob) +
         ",\"ticksPerSecond\":" + std::to_string(Panel().ticksPerSecond()) +
         ",\"cursors\":{\"none\":" + std::to_string(kCursorNone) + ",\"increase\":" + std::to_string(kCursorIncrease) +
         ",\"decrease\":" + std::to_string(kCursorDecrease) + ",\"push\":" + std::to_string(kCursorPush) +
         "},\"wordTokens\":{";
  for (const int32_t &t : kWordTokens)
    json += std::string(&t == kWordTokens ? "" : ",") + "\"" + SimTokenNameOf(t) + "\":" + std::to_string(t);
  json += "},\"tokens\":{";
  for (const SettableToken &t : kSettable)
    json += std::string(&t == kSettable ? "" : ",") + "\"" + SimTokenNameOf(t.token) +
            "\":{\"id\":" + std::to_string(t.token) + ",\"low\":" + std::to_string(t.low) +
            ",\"high\":" + std::to_string(t.high) + ",\"unit\":" + JsonString(t.unit) +
            ",\"perToken\":" + JsonNumber(t.perToken()) + "}";
  json += "},\"events\":" + EventNamesJson() + ",\"engineStates\":" + EngineStatesJson() +
          ",\"modules\":" + CarriedModulesJson() + ",\"engine3FullSpeed\":" + JsonNumber(kEngine3FullSpeed) +
          ",\"ownFolder\":" + JsonString(kOwnFolder) + ",\"screen\":{\"width\":" + std::to_string(kScreenDefaultWidth) +
          ",\"height\":" + std::to_string(kScreenDefaultHeight) + "}}";
  return json.c_str();
}

/* Sets one of the simulator variables the page offers; a token not
 * offered, NaN, an infinity or a value out of its range changes nothing
 * and answers 0. */
EMSCRIPTEN_KEEPALIVE int PanelSetToken(int token, double value) {
  if (!session || !std::isfinite(value)) return 0;
  for (const SettableToken &t : kSettable)
    if (t.token == token) {
      if (value < t.low || value > t.high) return 0;
      session->panel.SetToken(token, value);
      return 1;
    }
  return 0;
}

/* Sets one of the tokens the simulator keeps as 32-bit words (the radio's
 * frequencies, 16, 18 and 27); 0 for any other token. */
EMSCRIPTEN_KEEPALIVE int PanelSetTokenWord(int token, uint32_t word) {
  if (!session || !Panel::IsWordToken(token)) return 0;
  session->panel.SetTokenWord(token, word);
  return 1;
}

EMSCRIPTEN_KEEPALIVE uint32_t PanelTokenWord(int token) {
  return session && Panel::IsWordToken(token) ? session->panel.TokenWord(token) : 0;
}

EMSCRIPTEN_KEEPALIVE double PanelToken(int token) { return session ? session->panel.Token(token) : 0; }

/* Takes up to `max` samples mixed since the last call (mono, 16 bits,
 * 22050 a second) into the sample buffer; returns how many. */
EMSCRIPTEN_KEEPALIVE int PanelTakeSamples(int max) {
  if (!session || max <= 0) return 0;
  session->samples.resize(static_cast<size_t>(max));
  return static_cast<int>(standin::TakeSound(session->samples.data(), static_cast<uint32_t>(max)));
}

EMSCRIPTEN_KEEPALIVE const int16_t *PanelSampleBuffer() { return session ? session->samples.data() : nullptr; }

/* The waves' samples the program starts without (later_parts.h), part by
 * part in the order sounds.bin holds them: how many parts, where each goes
 * in memory and how many bytes it takes. The page writes them. */
EMSCRIPTEN_KEEPALIVE int PanelLaterCount() {
  int count = 0;
  for (const LaterParts *const *module = kLaterParts; *module; ++module) count += static_cast<int>((*module)->count);
  return count;
}

EMSCRIPTEN_KEEPALIVE uint8_t *PanelLaterAt(int index) {
  const LaterPart *part = LaterPartAt(index);
  return part ? part->at : nullptr;
}

EMSCRIPTEN_KEEPALIVE uint32_t PanelLaterSize(int index) {
  const LaterPart *part = LaterPartAt(index);
  return part ? part->size : 0;
}

/* The page wrote the samples after the gauges had started: what their
 * sound buffers took from the zeros is lost, as Windows loses a buffer, so
 * that each gauge fills it again from its wave at the next play. */
EMSCRIPTEN_KEEPALIVE void PanelLaterArrived() { standin::LoseSoundBuffers(); }

/* What the gauges sent since the last call, as JSON Lines, then forgotten,
 * so that a page left open for hours keeps to bounded memory. */
EMSCRIPTEN_KEEPALIVE const char *PanelTraceSince() {
  if (!session) return "";
  KeepViolations();
  std::string lines = TraceToJsonLines(session->panel.traceRecord());
  session->panel.ClearLog();
  return Hand(lines);
}

EMSCRIPTEN_KEEPALIVE int PanelTraceCount() { return session ? static_cast<int>(session->panel.trace().size()) : 0; }

/* The live table of the aircraft (aircraft.h), as one JSON object. */
EMSCRIPTEN_KEEPALIVE const char *PanelAircraft() { return session ? Hand(AircraftJson(session->panel)) : "{}"; }

/* Every distinct violation seen so far, one a line. */
EMSCRIPTEN_KEEPALIVE const char *PanelViolations() {
  if (!session) return "";
  KeepViolations();
  std::string all;
  for (const std::string &v : session->violationOrder) all += v + "\n";
  return Hand(all);
}

/* The clickable areas of a window's gauges, as a JSON array, the gauge
 * drawn last first (it is on top, as clicks find it): each area's box in
 * the window's design units, its cursor and event flags as the gauge
 * declares them, and what it is called (area_names.h), with the control it
 * steps and which way. An area of a gauge without names is called by its
 * gauge and number. A box the panel scales is scaled with it. A hidden
 * window's areas are listed too: the page names them before it is shown. */
EMSCRIPTEN_KEEPALIVE const char *PanelAreas(int window) {
  if (!ValidWindow(window)) return "[]";
  std::string json = "[";
  const PanelLayout &layout = session->layout;
  for (auto it = layout.gauges.rbegin(); it != layout.gauges.rend(); ++it) {
    if (it->window != static_cast<size_t>(window)) continue;
    size_t count = 0;
    const AreaName *names = AreaNamesOf(it->place.gauge, &count);
    const std::vector<const MouseRect *> areas = it->host->MouseChildren();
    for (size_t i = 0; i < areas.size(); ++i) {
      const MouseRect &r = *areas[i];
      int x0, y0, x1, y1;
      // The scaled pixels showing the box's first and last gauge pixels.
      if (r.width <= 0 || r.height <= 0 || !GaugeToScaled(it->map, r.x, r.y, &x0, &y0) ||
          !GaugeToScaled(it->map, r.x + r.width - 1, r.y + r.height - 1, &x1, &y1))
        continue;
      const std::string own = it->place.gauge + " area " + std::to_string(i);
      const AreaName *name = i < count ? &names[i] : nullptr;
      json += std::string(json.size() > 1 ? "," : "") + "{\"gauge\":" + JsonString(it->place.gauge) +
              ",\"index\":" + std::to_string(i) + ",\"x\":" + std::to_string(it->place.x + x0) +
              ",\"y\":" + std::to_string(it->place.y + y0) + ",\"width\":" + std::to_string(x1 - x0 + 1) +
              ",\"height\":" + std::to_string(y1 - y0 + 1) + ",\"cursor\":" + std::to_string(r.cursor) +
              ",\"events\":" + std::to_string(r.eventFlags) + ",\"name\":" + JsonString(name ? name->name : own) +
              ",\"control\":" + JsonString(name ? name->control : own) +
              ",\"direction\":" + std::to_string(name ? name->direction : 0) + "}";
    }
  }
  return Hand(json + "]");
}

/* The ident the panel file gives a window (what a gauge's toggle names),
 * or -1 for none. */
EMSCRIPTEN_KEEPALIVE int PanelWindowIdent(int window) {
  return ValidWindow(window) && session->layout.file.windows[window].ident ? *session->layout.file.windows[window].ident
                                                                           : -1;
}

/* Shows (shown != 0) or hides a window, as a gauge's toggle would but
 * without a key event: the page's list of windows. 1 when it was a window. */
EMSCRIPTEN_KEEPALIVE int PanelShowWindow(int window, int shown) {
  if (!ValidWindow(window)) return 0;
  session->panel.SetWindowOpen(session->layout.WindowKey(window), shown != 0);
  return 1;
}

/* Where a window lies on the simulator's screen of the default size, by
 * its position= (screen_render.h): its left (axis 0) or top (axis 1) edge
 * in screen pixels, which are the panel's design units at that size. */
EMSCRIPTEN_KEEPALIVE int PanelWindowOnScreen(int window, int axis) {
  if (!ValidWindow(window)) return 0;
  const ScreenPlace at = PlaceOnScreen(session->layout.file.windows[window].position, PanelWindowWidth(window),
                                       PanelWindowHeight(window), kScreenDefaultWidth, kScreenDefaultHeight);
  return axis ? at.y : at.x;
}

}  // extern "C"
