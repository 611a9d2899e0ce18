// "DOWN": the starter lets go with a knock and coasts to a stop. It begins at the
// roar's level, because it plays the moment the roar loop is stopped.
#include <algorithm>
#include <cmath>

#include "envelope.h"
#include "sound_format.h"
#include "sounds.h"
#include "turbine_voice.h"

namespace soundgen {

namespace {

constexpr uint64_t kDownSeed = 0xD0D0;
constexpr double kCoastSeconds = 3.0;  // air drag's share of the slowing
// Bearing friction's share, as a constant deceleration relative to the drag:
// chosen so that the shaft stops at 6.9 s.
constexpr double kFriction = 0.1115;

}  // namespace

std::vector<double> RenderDown() {
  TurbineVoice voice(kDownSeed, 0);
  std::vector<double> burst = KnockBurst(kDownSeed + 1, 2000, 1500.0);
  std::vector<double> out(kDownSamples);
  const double end = (kDownSamples - 1) / kRate;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = i / kRate;
    StarterState state;
    // Drag plus friction: d(rpm)/dt = -(rpm + kFriction) / kCoastSeconds.
    state.rpm = std::max(0.0, (1.0 + kFriction) * std::exp(-t / kCoastSeconds) - kFriction);
    state.drive = 0.55 * std::exp(-t / 0.12);  // the motor's current is cut
    state.combustion = std::exp(-t / 0.45);
    double envelope = FadeIn(t, 0.0, 0.006) * FadeOut(t, end, 1.2);
    out[i] = envelope * voice.Next(state) + Knock(t, 0.008, 0.12, burst);
  }
  return out;
}

}  // namespace soundgen
