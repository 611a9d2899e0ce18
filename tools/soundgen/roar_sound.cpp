// "ROAR": the starter at full speed with the light-off roar, played as a loop. The
// voice runs with every random part repeating at the loop's length, so once its
// filters have settled one period follows the previous one without a seam.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "sound_format.h"
#include "sounds.h"
#include "turbine_voice.h"

namespace soundgen {

namespace {
constexpr uint64_t kRoarSeed = 0x40A2;
constexpr int kSettlingPeriods = 2;   // the slowest filter settles in well under one period
constexpr size_t kOnsetWindow = 441;  // 20 ms

// The loop is periodic, so it may start anywhere in its period. The gauge starts it
// from its first sample out of silence: begin at an upward zero crossing where the
// next 20 ms are quietest, so that the roar comes in as softly as it can.
size_t QuietestStart(const std::vector<double> &loop) {
  const size_t n = loop.size();
  double energy = 0.0;
  for (size_t k = 0; k < kOnsetWindow; ++k) energy += loop[k] * loop[k];
  size_t best = 0;
  double bestEnergy = -1.0;
  for (size_t i = 0; i < n; ++i) {
    bool crossing = loop[(i + n - 1) % n] < 0.0 && loop[i] >= 0.0;
    if (crossing && (bestEnergy < 0.0 || energy < bestEnergy)) {
      best = i;
      bestEnergy = energy;
    }
    // Slide the window one sample on, around the period.
    double leaving = loop[i], entering = loop[(i + kOnsetWindow) % n];
    energy += entering * entering - leaving * leaving;
  }
  return best;
}
}  // namespace

std::vector<double> RenderRoar(double *periodError) {
  TurbineVoice voice(kRoarSeed, kRoarSamples);
  StarterState state;
  state.rpm = 1.0;
  state.drive = 0.55;  // the level the spool-up's motor hum settles at
  state.combustion = 1.0;

  std::vector<double> previous(kRoarSamples), out(kRoarSamples);
  for (int period = 0; period < kSettlingPeriods; ++period)
    for (double &v : previous) v = voice.Next(state);
  for (double &v : out) v = voice.Next(state);

  double error = 0.0;
  for (size_t i = 0; i < out.size(); ++i) error = std::max(error, std::abs(out[i] - previous[i]));
  if (periodError) *periodError = error;
  std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(QuietestStart(out)), out.end());
  return out;
}

}  // namespace soundgen
