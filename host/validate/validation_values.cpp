/* validation_values.cpp - edge values and the seeded random source. */
#include "validation_values.h"

#include <cfloat>
#include <cstring>
#include <limits>

// Built on the first call and returned by reference afterwards. It holds signed zeros, values just
// inside and just past the 16-, 31- and 32-bit integer limits, a value near 2^53, huge and tiny
// magnitudes, signed NaNs and the infinities.
const std::vector<double> &EdgeDoubles() {
  static const std::vector<double> values = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.5,
      -0.5,
      99.9,
      100.0,
      65535.0,
      -65536.0,
      2147483647.0,
      2147483648.0,
      -2147483649.0,
      4294967295.0,
      4294967296.0,
      9007199254740993.0,
      1e18,
      -1e18,
      1e300,
      -1e300,
      DBL_MAX,
      -DBL_MAX,
      DBL_MIN,
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
  };
  return values;
}

const std::vector<uint32_t> &EdgeWords() {
  // Holds words of decimal digits in hex nibbles, as Word builds them, along with nibbles above 9,
  // a sixth nibble and full 32-bit patterns.
  static const std::vector<uint32_t> words = {
      0x0u,     0x1u,     0x9u,     0xAu,    0x0Fu,       0x99999u,    0xAAAAAu,    0xFFFFFu,    0x100000u,
      0x12345u, 0x9FFFFu, 0xF0F0Fu, 0xFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu,
  };
  return words;
}

const std::vector<int32_t> &EdgeNamedValues() {
  // Small values, negatives and the int32_t extremes.
  static const std::vector<int32_t> values = {0, 1, 2, 3, -1, 255, 65536, INT32_MAX, INT32_MIN};
  return values;
}

uint64_t ValidationRandom::Next() {
  // Each call advances the state by a fixed odd constant and mixes it with two xor-shift-multiply
  // rounds. The same seed therefore always gives the same sequence.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// `n` must be nonzero; the result is 0 to n-1.
uint32_t ValidationRandom::Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

double ValidationRandom::Double() {
  // Five kinds, each chosen a fifth of the time: a listed edge value, a whole number from -1000 to
  // 1000, a scaled fraction, a tenth-step value from 0 to 10000, or 64 raw bits that can be any
  // double, including NaN, infinity and denormals.
  switch (Below(5)) {
    case 0: {
      const std::vector<double> &edges = EdgeDoubles();
      return edges[Below(static_cast<uint32_t>(edges.size()))];
    }
    case 1: return static_cast<double>(static_cast<int32_t>(Below(2001))) - 1000.0;
    case 2: {
      // A mantissa in 0..1 and a power of ten from 1e-3 to 1e6, either sign.
      double unit = static_cast<double>(Next() >> 11) / 9007199254740992.0;
      static const double scales[] = {1e-3, 1e-2, 1e-1, 1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
      double scale = scales[Below(10)];
      return (Below(2) ? -1.0 : 1.0) * unit * scale;
    }
    case 3: return static_cast<double>(Below(100001)) / 10.0;
    default: {
      uint64_t bits = Next();
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
  }
}

uint32_t ValidationRandom::Word() {
  // Half the time this returns 32 random bits. Otherwise it builds five decimal digits, the lowest
  // digit in the lowest nibble, so the result is at most 0x99999.
  if (Below(2)) return static_cast<uint32_t>(Next());
  uint32_t word = 0;
  for (int digit = 0; digit < 5; ++digit) word |= Below(10) << (4 * digit);
  return word;
}
