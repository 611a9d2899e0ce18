/* bcd.cpp - the radio's frequency codec (see bcd.h). */
#include "bcd.h"

namespace {

uint32_t Nibble(uint32_t value, int32_t k) {
  // Shifting a 32-bit word by 32 or more is undefined; such nibbles are 0.
  return k >= 0 && k < 8 ? (value >> (4 * k)) & 0xF : 0;
}

}  // namespace

int32_t BcdToInt(uint32_t value) {
  int32_t x = 0;
  for (int32_t k = 4; k >= 0; --k) x = x * 10 + static_cast<int32_t>(Nibble(value, k));
  return x;
}

uint32_t IntToBcd(int32_t x) {
  // Unsigned arithmetic keeps an out-of-range argument defined; within
  // 0..99999 the remainder changes nothing.
  uint32_t r = static_cast<uint32_t>(x) % 100000u;
  uint32_t bcd = 0;
  for (uint32_t unit = 10000, shift = 16; unit > 0; unit /= 10, shift -= 4) {
    bcd |= (r / unit) << shift;
    r %= unit;
  }
  return bcd;
}

uint32_t CappedIntToBcd(int32_t x) { return IntToBcd(x < 0 ? 0 : x > 99999 ? 99999 : x); }

void WriteBcdDigits(uint32_t value, int32_t highest, char *text) {
  for (int32_t i = 0; i <= highest; ++i) text[i] = static_cast<char>('0' + Nibble(value, highest - i));
  text[highest + 1] = '\0';
}

void FormatNavFrequency(uint32_t code, char *text) {
  WriteBcdDigits(code >> 8, 2, text);  // hundreds, tens, units of megahertz
  text[3] = '.';
  WriteBcdDigits(code, 1, text + 4);  // tenths, hundredths
}

void FormatAdfFrequency(uint32_t digits, uint32_t extension, int32_t extendedMode, char *text) {
  text[0] = extendedMode != 0 && (extension & kAdfThousandsMask) != 0 ? '1' : ' ';
  WriteBcdDigits(digits, 2, text + 1);
  if (extendedMode != 0) {
    text[4] = '.';
    text[5] = static_cast<char>('0' + Nibble(extension, 0));
    text[6] = '\0';
  }
}

AdfFrequencyEvent EncodeAdfFrequencyEvent(uint32_t digits, uint32_t extension, int32_t extendedMode) {
  if (extendedMode == 0) return AdfFrequencyEvent{kAdfSetPlainEvent, digits};
  uint32_t value = ((digits & 0xFFF) << 4) | (extension & 0xF);
  return AdfFrequencyEvent{(extension & kAdfThousandsMask) != 0 ? kAdfSetFrom1000Event : kAdfSetBelow1000Event, value};
}
