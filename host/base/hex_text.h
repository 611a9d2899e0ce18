/* hex_text.h - a number as the host's messages write it: 0x and upper-case
 * hex digits, no padding; a 32-bit address as the emulator's messages
 * write it, all eight digits. Negative values show their two's complement. */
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

/* 0x00000010: addresses of one guest line up, and one with its high digits
 * zero still reads as an address. */
inline std::string HexAddress(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(address));
  return text;
}

#endif
