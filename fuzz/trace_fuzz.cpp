// trace_fuzz.cpp - libFuzzer target for the trace writer: events made from
// the input's bytes (any kind, name and detail, any number) are written as
// JSON Lines, and every line must be one valid JSON object, checked by the
// small strict reader of tests/strict_json.h. Built and run
// by scripts/fuzz.sh.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "strict_json.h"
#include "trace.h"

namespace {

/* Takes the next field from the input: a length byte, then that many bytes. */
std::string Field(const uint8_t *&data, size_t &size) {
  if (!size) return std::string();
  size_t n = std::min<size_t>(*data++, --size);
  std::string s(reinterpret_cast<const char *>(data), n);
  data += n;
  size -= n;
  return s;
}

template <typename T>
T Take(const uint8_t *&data, size_t &size) {
  T v{};
  size_t n = std::min(sizeof v, size);
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char *const kinds[] = {"key", "named", "window", "sound"};
  std::vector<TraceEvent> events;
  while (size && events.size() < 64) {
    uint8_t choice = Take<uint8_t>(data, size);
    TraceEvent e;
    e.kind = choice < 252 ? kinds[choice % 4] : Field(data, size);  // now and then a kind of its own
    e.tick = Take<uint32_t>(data, size);
    e.id = Take<int64_t>(data, size);
    e.value = Take<double>(data, size);  // NaN, the infinities and denormals too
    e.name = Field(data, size);
    e.detail = Field(data, size);
    events.push_back(e);
  }
  uint64_t dropped = events.empty() ? 0 : events.back().tick % 3;
  const std::string out = TraceToJsonLines(events, dropped);

  size_t lines = 0;
  for (size_t at = 0; at < out.size(); ++lines) {
    size_t nl = out.find('\n', at);
    if (nl == std::string::npos) __builtin_trap();  // every line ends
    if (!StrictJson(out.data() + at, out.data() + nl).WholeObject()) __builtin_trap();
    at = nl + 1;
  }
  if (lines != events.size() + (dropped ? 1 : 0)) __builtin_trap();
  return 0;
}
