// trace_fuzz.cpp - libFuzzer target for the trace writer: events made from
// the input's bytes (any kind, name and detail, any number) are written as
// JSON Lines, and every line must be one valid JSON object, checked by the
// small strict reader below (RFC 8259, strings in valid UTF-8). Built and run
// by scripts/fuzz.sh.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "trace.h"

namespace {

class StrictJson {
 public:
  StrictJson(const char *p, const char *end) : p_(p), end_(end) {}

  /* One object and nothing after it. */
  bool WholeObject() {
    if (p_ == end_ || *p_ != '{') return false;
    return Value(0) && p_ == end_;
  }

 private:
  bool Value(int depth) {
    if (depth > 64 || p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(depth);
      case '[': return Array(depth);
      case '"': return String();
      case 't': return Word("true");
      case 'f': return Word("false");
      case 'n': return Word("null");
      default: return Number();
    }
  }
  bool Word(const char *w) {
    size_t n = std::strlen(w);
    if (size_t(end_ - p_) < n || std::memcmp(p_, w, n) != 0) return false;
    p_ += n;
    return true;
  }
  bool Object(int depth) {
    ++p_;
    if (p_ != end_ && *p_ == '}') return ++p_, true;
    for (;;) {
      if (!String() || p_ == end_ || *p_++ != ':' || !Value(depth + 1) || p_ == end_) return false;
      char c = *p_++;
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }
  bool Array(int depth) {
    ++p_;
    if (p_ != end_ && *p_ == ']') return ++p_, true;
    for (;;) {
      if (!Value(depth + 1) || p_ == end_) return false;
      char c = *p_++;
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }
  bool Digits() {
    const char *start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }
  bool Number() {
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (!Digits()) {
      return false;
    }
    if (p_ != end_ && *p_ == '.' && (++p_, !Digits())) return false;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!Digits()) return false;
    }
    return true;
  }
  bool Hex4() {
    for (int i = 0; i < 4; ++i, ++p_)
      if (p_ == end_ || !std::isxdigit(static_cast<unsigned char>(*p_))) return false;
    return true;
  }
  /* A string: escapes as JSON allows, no raw control bytes, valid UTF-8. */
  bool String() {
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    while (p_ != end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') return ++p_, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++p_ == end_) return false;
        char e = *p_++;
        if (e == 'u') {
          if (!Hex4()) return false;
        } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
          return false;
        }
        continue;
      }
      size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
      if (!n || size_t(end_ - p_) < n) return false;
      uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
      for (size_t k = 1; k < n; ++k) {
        unsigned char b = static_cast<unsigned char>(p_[k]);
        if ((b & 0xC0) != 0x80) return false;
        cp = cp << 6 | (b & 0x3F);
      }
      static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      p_ += n;
    }
    return false;
  }

  const char *p_;
  const char *end_;
};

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
