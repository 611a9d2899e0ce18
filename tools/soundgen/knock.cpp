// The mechanical knock of the starter's pinion meshing with and leaving the gear.
#include <cmath>

#include "biquad.h"
#include "envelope.h"
#include "rng.h"
#include "sound_format.h"
#include "sounds.h"

namespace soundgen {

std::vector<double> KnockBurst(uint64_t seed, size_t length, double lowpassHz) {
  Rng rng(seed);
  Biquad tone;
  tone.SetLowpass(lowpassHz, 0.9, kRate);
  std::vector<double> burst(length);
  for (double &v : burst) v = tone.Process(rng.Uniform());
  return burst;
}

double Knock(double t, double start, double level, const std::vector<double> &burst) {
  double u = t - start;
  if (u < 0.0) return 0.0;
  double body =
      0.8 * DampedSine(u, 95.0, 0.030) + 0.35 * DampedSine(u, 240.0, 0.012) + 0.2 * DampedSine(u, 610.0, 0.006);
  size_t index = static_cast<size_t>(std::lround(u * kRate));
  // A sub-millisecond attack: hard, but not a bare step.
  double rattle = index < burst.size() ? FadeIn(u, 0.0, 0.0008) * std::exp(-u / 0.006) * burst[index] : 0.0;
  return level * (body + 0.9 * rattle);
}

}  // namespace soundgen
