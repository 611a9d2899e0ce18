/* engine3_timeline.h - runs an engine-3 switch tick by tick with scripted
 * presses, engine speeds and power, and lists what the panel saw as lines
 * "TICK what": key events, changes of the lights, sound calls and the
 * rocker. The host traces every write, also one that leaves a light as it
 * was; a timeline lists only those that change it, as a pilot sees them. */
#ifndef GAUGE_TESTS_ENGINE3_TIMELINE_H
#define GAUGE_TESTS_ENGINE3_TIMELINE_H

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hosted_gauge.h"
#include "panel.h"
#include "sim_events.h"
#include "sim_tokens.h"

/* Something done to the gauge before the update of its tick, or (kSkip) a
 * tick that passes without an update, as when the simulator's frames come
 * slower than its clock. */
struct TimelineAct {
  enum What { kPress, kEngine, kPower, kSkip };
  uint32_t tick;
  What what;
  double value = 0;  // engine speed, or the power variable's value
};

inline TimelineAct PressAt(uint32_t tick) { return {tick, TimelineAct::kPress}; }
inline TimelineAct EngineAt(uint32_t tick, double speed) { return {tick, TimelineAct::kEngine, speed}; }
inline TimelineAct PowerAt(uint32_t tick, int32_t value) { return {tick, TimelineAct::kPower, double(value)}; }
inline TimelineAct SkipAt(uint32_t tick) { return {tick, TimelineAct::kSkip}; }

struct TimelineGauge {
  const char *powerName;             // the variable the gauge registers for its power
  const char *shownName;             // what the pressed image shows: "START", "ON"
  std::vector<std::string> outputs;  // the lights it writes, in another gauge's storage
};

/* Engine 3's key events by a word, as a timeline's cases name them; any
 * other by its number. */
inline std::string KeyWord(uint32_t id) {
  switch (id) {
    case kEngine3LightEvent: return "LIGHT";
    case kEngine3AbortEvent: return "ABORT";
    case kEngine3NoPumpEvent: return "NO-PUMP";
    default: return std::to_string(id);
  }
}

/* One trace event as a line, or "" for events a timeline leaves out (the
 * writes of the power variable, which the test itself makes). */
inline std::string TimelineLine(const TraceEvent &e, const TimelineGauge &gauge) {
  std::ostringstream line;
  line << e.tick << ' ';
  if (e.kind == "key") {
    line << "key " << KeyWord(e.id);
  } else if (e.kind == "named") {
    if (e.name == gauge.powerName) return "";
    line << e.name << ' ' << e.value;
  } else if (e.kind == "sound") {
    // The host reports "play" (value 1 when looping) and every "stop" call.
    bool loop = e.detail == "play" && e.value != 0;
    line << (loop ? "loop" : e.detail) << ' ' << e.name;
  } else {
    line << e.kind << ' ' << e.name;
  }
  return line.str();
}

/* Runs the updates of ticks `from` to `to`, doing each act before the update
 * of its tick, and returns the lines in the order they happened; a change of
 * the rocker's image is listed after the update that saw it. With
 * `everyWrite`, every write of a light is listed, also one that leaves it as
 * it was. */
inline std::vector<std::string> RunTimeline(HostedGauge &host, const TimelineGauge &gauge, uint32_t from, uint32_t to,
                                            const std::vector<TimelineAct> &acts, bool everyWrite = false) {
  std::vector<std::string> lines;
  const GaugeElement *pressed = host.elements().at(1);
  // A press lands in the middle of the rocker's face.
  const Bitmap *face = host.BitmapOf(host.elements().at(0));
  const int32_t pressX = face ? face->width / 2 : 0, pressY = face ? face->height / 2 : 0;
  bool shown = !(pressed->imageFlags & kHiddenBit);
  size_t seen = host.panel().trace().size();
  std::map<std::string, double> lights;
  for (const std::string &name : gauge.outputs)
    if (auto value = host.panel().Named(name)) lights[name] = *value;
  host.panel().SetTick(from);
  for (uint32_t tick = from;; ++tick) {
    bool skipped = false;
    for (const TimelineAct &act : acts) {
      if (act.tick != tick) continue;
      switch (act.what) {
        case TimelineAct::kPress: host.Click(pressX, pressY); break;
        case TimelineAct::kEngine: host.panel().SetToken(kTokenEngine3Speed, act.value); break;
        case TimelineAct::kPower: host.panel().SetNamed(gauge.powerName, int32_t(act.value)); break;
        case TimelineAct::kSkip: skipped = true; break;
      }
    }
    if (skipped)
      host.panel().SetTick(tick + 1);
    else
      host.Step();
    for (; seen < host.panel().trace().size(); ++seen) {
      const TraceEvent &e = host.panel().trace()[seen];
      if (e.kind == "named" && lights.count(e.name) && !everyWrite) {
        if (lights[e.name] == e.value) continue;
        lights[e.name] = e.value;
      }
      std::string line = TimelineLine(e, gauge);
      if (!line.empty()) lines.push_back(line);
    }
    bool now = !(pressed->imageFlags & kHiddenBit);
    if (now != shown) lines.push_back(std::to_string(tick) + ' ' + (now ? gauge.shownName : "OFF"));
    shown = now;
    if (tick == to) break;
  }
  return lines;
}

/* The lines without those that contain `part`. */
inline std::vector<std::string> Without(std::vector<std::string> lines, const std::string &part) {
  std::vector<std::string> kept;
  for (std::string &line : lines)
    if (line.find(part) == std::string::npos) kept.push_back(std::move(line));
  return kept;
}

/* The lines without the sounds. */
inline std::vector<std::string> Silent(std::vector<std::string> lines) {
  return Without(Without(Without(std::move(lines), " play "), " loop "), " stop ");
}

/* What a test can hear: natively the stand-in DirectSound reports every play
 * and stop; the real one under Wine reports none, so there the sound lines
 * drop out of both sides of a comparison. */
inline std::vector<std::string> Heard(std::vector<std::string> lines) {
#ifdef _WIN32
  return Silent(std::move(lines));
#else
  return lines;
#endif
}

#endif
