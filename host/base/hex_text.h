/* hex_text.h - a number as the host's messages write it: 0x and upper-case
 * hex digits, no padding. Negative values show their two's complement. */
#ifndef GAUGE_HOST_HEX_TEXT_H
#define GAUGE_HOST_HEX_TEXT_H

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

#endif
