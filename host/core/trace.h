/* trace.h - the host's trace: what a gauge did that the simulator or another
 * gauge would see (key events, named variable writes, window toggles, sound
 * plays and stops), in the order it happened, held in bounded memory, and
 * its JSON Lines form.
 *
 * Every write and every stop call is a line of its own, also when it leaves
 * the value or the sound as it was: tests read order and repetition from it.
 */
#ifndef GAUGE_HOST_TRACE_H
#define GAUGE_HOST_TRACE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* One line of the trace. kind is "key", "named", "window", "sound", or
 * "sim" for what the simulator model changed. */
struct TraceEvent {
  uint32_t tick;
  std::string kind;
  std::string name;  // named variable, sound, or empty
  int64_t id;        // key event id or window id, sound buffer serial, else 0
  double value;      // key value, named value, window state (1 open), sound looping
  std::string detail;
  std::string gauge;  // which gauge, in a panel of more than one; else empty
};

/* The events of a run, first come first kept. A long run would otherwise
 * grow without end (an engine-3 switch makes three events a tick), so only
 * the first kMaxEvents stay; the rest are counted and the JSON form ends
 * with one note line saying how many were left out. */
class Trace {
 public:
  /* About 130 bytes an event natively, so some 26 MB at most. */
  static constexpr size_t kMaxEvents = 200000;

  void Add(TraceEvent event);
  const std::vector<TraceEvent> &events() const { return events_; }
  /* Events that came after the first kMaxEvents. */
  uint64_t dropped() const { return dropped_; }
  void Clear();

 private:
  std::vector<TraceEvent> events_;
  uint64_t dropped_ = 0;
};

/* The events as JSON Lines, one event a line; `dropped` events past the
 * cap are named in one last line {"kind":"note",...}. */
std::string TraceToJsonLines(const std::vector<TraceEvent> &trace, uint64_t dropped = 0);
std::string TraceToJsonLines(const Trace &trace);

/* One event as a JSON object, without the line end. */
std::string TraceEventToJson(const TraceEvent &event);

/* A JSON string literal of `bytes`. Valid UTF-8 is copied as it is; each
 * byte of a sequence that is not valid UTF-8 (stray continuation bytes,
 * overlong forms, surrogates, code points past U+10FFFF, a sequence cut
 * short) becomes \u00XX, the code point of that byte read as Latin-1, so
 * every line parses and no byte is lost from sight. Control characters are
 * escaped too. */
std::string JsonString(const std::string &bytes);

/* A JSON number; NaN and the infinities, which JSON lacks, become null. */
std::string JsonNumber(double value);

#endif
