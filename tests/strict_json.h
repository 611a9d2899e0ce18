/* strict_json.h - a small strict JSON reader for tests and fuzz targets:
 * says whether bytes are exactly one JSON object (RFC 8259, strings in valid
 * UTF-8, nesting at most 64 deep), and nothing else. */
#ifndef GAUGE_TESTS_STRICT_JSON_H
#define GAUGE_TESTS_STRICT_JSON_H

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

class StrictJson {
 public:
  /* Reads the half-open range [p, end) in place, so the caller must keep those bytes alive while
     it is read. */
  StrictJson(const char *p, const char *end) : p_(p), end_(end) {}

  /* One object and nothing after it. */
  bool WholeObject() {
    if (p_ == end_ || *p_ != '{') return false;
    /* No whitespace is skipped anywhere, so input such as "{ }" or a trailing newline is rejected. */
    return Value(0) && p_ == end_;
  }

 private:
  bool Value(int depth) {
    /* The outer object is depth 0 and each nested value is one deeper. A value reached at depth 65
       is rejected. */
    if (depth > 64 || p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(depth);
      case '[': return Array(depth);
      case '"': return String();
      case 't': return Word("true");
      case 'f': return Word("false");
      case 'n': return Word("null");
      /* Every other lead byte goes to Number, which rejects anything that is not a digit or '-'. */
      default: return Number();
    }
  }
  bool Word(const char *w) {
    size_t n = std::strlen(w);
    /* The length is checked before memcmp, so the match never reads past end_. */
    if (size_t(end_ - p_) < n || std::memcmp(p_, w, n) != 0) return false;
    p_ += n;
    return true;
  }
  bool Object(int depth) {
    ++p_;
    if (p_ != end_ && *p_ == '}') return ++p_, true;
    for (;;) {
      if (!String() || p_ == end_ || *p_++ != ':' || !Value(depth + 1) || p_ == end_) return false;
      /* After a ',' the loop demands a string key, so a trailing comma as in {"a":1,} fails there. */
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
    /* A leading 0 takes no more digits. In "012" the '1' is left over, and the caller then rejects
       it as a separator. */
    if (*p_ == '0') {
      ++p_;
    } else if (!Digits()) {
      return false;
    }
    /* A '.' must be followed by at least one digit, so "1." fails. */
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
      /* C0, C1 and F5 to FF are never valid lead bytes, so they map to length 0 and are rejected. */
      size_t n = c < 0x80                 ? 1
                 : c >= 0xC2 && c <= 0xDF ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 0;
      if (!n || size_t(end_ - p_) < n) return false;
      uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
      for (size_t k = 1; k < n; ++k) {
        unsigned char b = static_cast<unsigned char>(p_[k]);
        if ((b & 0xC0) != 0x80) return false;
        cp = cp << 6 | (b & 0x3F);
      }
      /* Rejects forms longer than the code point needs. E0 80 80 decodes to 0, which is below
         0x800. ED A0 80 decodes to 0xD800, a surrogate. */
      static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      p_ += n;
    }
    /* The input ended before a closing quote. */
    return false;
  }

  const char *p_;
  const char *end_;
};

#endif
