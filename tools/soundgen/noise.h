// White noise with unit variance, either endless or repeating a fixed table so
// that everything filtered from it repeats with the same period (for loops).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rng.h"

namespace soundgen {

class Noise {
 public:
  // loopLength 0 gives endless noise; otherwise the noise repeats every loopLength samples.
  Noise(uint64_t seed, size_t loopLength) : rng(seed) {
    if (loopLength == 0) return;
    table.resize(loopLength);
    double sum = 0.0;
    for (double &v : table) {
      v = rng.Uniform() * kUnitVariance;
      sum += v;
    }
    // A zero mean keeps the phase of a tone that this noise modulates in frequency
    // from drifting over one period, so the tone repeats too.
    double mean = sum / static_cast<double>(loopLength);
    for (double &v : table) v -= mean;
  }

  double Next() {
    if (table.empty()) return rng.Uniform() * kUnitVariance;
    double v = table[position];
    if (++position == table.size()) position = 0;
    return v;
  }

 private:
  static constexpr double kUnitVariance = 1.7320508075688772;  // sqrt(3): uniform [-1,1) has variance 1/3
  Rng rng;
  std::vector<double> table;
  size_t position = 0;
};

}  // namespace soundgen
