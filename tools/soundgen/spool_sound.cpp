// "SPOOL": the starter engages with a knock, the motor drags the turbine up to speed,
// and the sound thins out at its end while the roar loop (begun 102 ticks in) takes over.
#include <cmath>

#include "envelope.h"
#include "sound_format.h"
#include "sounds.h"
#include "turbine_voice.h"

namespace soundgen {

namespace {

constexpr uint64_t kSpoolSeed = 0x5B001;
constexpr double kEngageAt = 0.030;      // the pinion meshes; speed rises from here
constexpr double kSpinUpSeconds = 1.45;  // time constant: 98% speed when the roar starts
constexpr double kTailFade = 1.6;        // the roar carries the steady sound after this

}  // namespace

std::vector<double> RenderSpool() {
  static_assert(kRoarStartSeconds < (kSpoolSamples - 1) / kRate - kTailFade,
                "the spool-up must still sound fully when the roar begins");
  TurbineVoice voice(kSpoolSeed, 0);
  std::vector<double> burst = KnockBurst(kSpoolSeed + 1, 2000, 1800.0);
  std::vector<double> out(kSpoolSamples);
  const double end = (kSpoolSamples - 1) / kRate;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = i / kRate;
    StarterState state;
    // An electric starter pulls hardest from standstill: speed rises fast, then levels off.
    state.rpm = t < kEngageAt ? 0.0 : 1.0 - std::exp(-(t - kEngageAt) / kSpinUpSeconds);
    // The motor current, and so its hum, is highest while it drags the turbine from rest.
    state.drive = 0.55 + 0.45 * std::exp(-t / 1.2);
    double envelope = FadeIn(t, kEngageAt, 0.03) * FadeOut(t, end, kTailFade);
    out[i] = envelope * voice.Next(state) + Knock(t, 0.005, 0.20, burst);
  }
  return out;
}

}  // namespace soundgen
