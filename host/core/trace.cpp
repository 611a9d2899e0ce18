/* trace.cpp - the trace's bounded store and its JSON Lines writer. */
#include "trace.h"

#include <cmath>
#include <cstdio>
#include <utility>

void Trace::Add(TraceEvent event) {
  if (events_.size() >= kMaxEvents) {
    ++dropped_;
    return;
  }
  events_.push_back(std::move(event));
}

void Trace::Clear() {
  events_.clear();
  events_.shrink_to_fit();
  dropped_ = 0;
}

namespace {

/* Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there do
 * not make one (RFC 3629: no overlong forms, no surrogates, at most
 * U+10FFFF). */
size_t Utf8Length(const std::string &s, size_t i) {
  const unsigned char b0 = static_cast<unsigned char>(s[i]);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong below U+0800
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong below U+10000
    if (b0 == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;  // a continuation byte first, C0, C1, F5 to FF
  }
  if (s.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return length;
}

void AppendEscapedByte(std::string *out, unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
  *out += buffer;
}

}  // namespace

std::string JsonString(const std::string &bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscapedByte(&out, c);
      ++i;
    } else if (size_t length = Utf8Length(bytes, i)) {
      out.append(bytes, i, length);
      i += length;
    } else {
      // One byte at a time: what follows a broken lead byte may start a
      // valid sequence of its own.
      AppendEscapedByte(&out, c);
      ++i;
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

std::string TraceEventToJson(const TraceEvent &e) {
  std::string out = "{\"tick\":" + std::to_string(e.tick) + ",\"kind\":" + JsonString(e.kind);
  if (e.kind == "key") {
    out += ",\"id\":" + std::to_string(e.id) + ",\"value\":" + JsonNumber(e.value);
  } else if (e.kind == "window") {
    out += ",\"id\":" + std::to_string(e.id) + ",\"open\":" + (e.value != 0 ? "true" : "false");
  } else {
    out += ",\"name\":" + JsonString(e.name) + ",\"value\":" + JsonNumber(e.value);
  }
  if (!e.detail.empty()) out += ",\"detail\":" + JsonString(e.detail);
  if (!e.gauge.empty()) out += ",\"gauge\":" + JsonString(e.gauge);
  return out + "}";
}

std::string TraceToJsonLines(const std::vector<TraceEvent> &trace, uint64_t dropped) {
  std::string out;
  for (const TraceEvent &e : trace) out += TraceEventToJson(e) + "\n";
  if (dropped) {
    const uint32_t tick = trace.empty() ? 0 : trace.back().tick;
    out += "{\"tick\":" + std::to_string(tick) + ",\"kind\":\"note\",\"detail\":\"the trace keeps its first " +
           std::to_string(Trace::kMaxEvents) + " events; " + std::to_string(dropped) +
           " later events are left out\",\"dropped\":" + std::to_string(dropped) + "}\n";
  }
  return out;
}

std::string TraceToJsonLines(const Trace &trace) { return TraceToJsonLines(trace.events(), trace.dropped()); }
