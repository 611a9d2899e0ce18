// Deterministic random numbers for the sound synthesis: a fixed seed gives the
// same files byte for byte on every machine (no std:: distributions, whose output
// differs between standard libraries).
#pragma once
#include <cstdint>

namespace soundgen {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state(seed) {}

  // splitmix64: tiny, full period, good enough for audio noise.
  uint64_t NextBits() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in [-1, 1), from the top 53 bits so the value is exact in a double.
  double Uniform() { return static_cast<double>(NextBits() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

 private:
  uint64_t state;
};

}  // namespace soundgen
