// "CLICK": the rocker switch snapping over and its contact bouncing once, 20 ms.
#include <algorithm>
#include <cmath>

#include "biquad.h"
#include "envelope.h"
#include "rng.h"
#include "sound_format.h"
#include "sounds.h"

namespace soundgen {

namespace {

constexpr uint64_t kClickSeed = 0xC11C4;
constexpr double kPeak = 0.72;         // leaves the 8-bit sample a little headroom
constexpr double kSnapAt = 8 / kRate;  // a few samples of silence before the snap
constexpr double kBounceAt = kSnapAt + 0.0052;
constexpr double kTailFade = 0.004;

struct Mode {
  double hz;
  double decay;  // seconds
  double level;
};

// Ringing of the plastic rocker and its bezel, and the low knock of the panel.
constexpr Mode kBodyModes[] = {
    {420.0, 0.0045, 0.12},  {1850.0, 0.0028, 0.35}, {3320.0, 0.0018, 0.30},
    {5150.0, 0.0011, 0.22}, {7400.0, 0.0006, 0.15},
};

// One strike: the body modes ringing, plus a very short burst of bright noise.
double Strike(double t, double detune, const std::vector<double> &burst, size_t index) {
  if (t < 0.0) return 0.0;
  double s = 0.0;
  for (const Mode &m : kBodyModes) s += m.level * DampedSine(t, m.hz * detune, m.decay);
  return s + 0.6 * std::exp(-t / 0.00025) * burst[index];
}

}  // namespace

std::vector<double> RenderClick() {
  Rng rng(kClickSeed);
  Biquad bright;
  bright.SetHighpass(2000.0, 0.7071, kRate);
  std::vector<double> burst(kClickSamples);
  for (double &v : burst) v = bright.Process(rng.Uniform());

  std::vector<double> out(kClickSamples);
  const double end = (kClickSamples - 1) / kRate;
  size_t snapIndex = static_cast<size_t>(std::lround(kSnapAt * kRate));
  size_t bounceIndex = static_cast<size_t>(std::lround(kBounceAt * kRate));
  for (size_t i = 0; i < out.size(); ++i) {
    double t = i / kRate;
    double snap = i >= snapIndex ? Strike(t - kSnapAt, 1.0, burst, i - snapIndex) : 0.0;
    double bounce = i >= bounceIndex ? 0.35 * Strike(t - kBounceAt, 1.04, burst, i - bounceIndex + 97) : 0.0;
    out[i] = (snap + bounce) * FadeOut(t, end, kTailFade);
  }

  double peak = 0.0;
  for (double v : out) peak = std::max(peak, std::abs(v));
  for (double &v : out) v *= kPeak / peak;
  return out;
}

}  // namespace soundgen
