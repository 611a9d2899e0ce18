// A phase accumulator whose frequency may change every sample (sweeps), with the
// phase kept in cycles so that partials at whole multiples stay locked to it.
#pragma once
#include <cmath>

namespace soundgen {

class Phase {
 public:
  // Advances by one sample at `hz` and returns the phase (in cycles, 0..1) before the step.
  double Advance(double hz, double rate) {
    double now = cycles;
    cycles += hz / rate;
    cycles -= std::floor(cycles);
    return now;
  }

 private:
  double cycles = 0.0;
};

}  // namespace soundgen
