// The starter's voice: turbine whine, motor hum, rushing air and light-off roar,
// driven sample by sample by the starter's speed. The spool-up, the roar loop and
// the spool-down are all this voice under different controls, so they match where
// one hands over to the next.
#pragma once
#include <cstddef>
#include <cstdint>

#include "biquad.h"
#include "noise.h"
#include "oscillator.h"
#include "sound_format.h"

namespace soundgen {

struct StarterState {
  double rpm = 0.0;         // starter shaft speed: 0 at rest, 1 at full starter speed
  double drive = 0.0;       // electric drive of the starter motor, 0..1: its hum
  double combustion = 0.0;  // the light-off roar, 0..1
};

// Steady tones repeat exactly within the roar loop only at whole multiples of this.
constexpr double kLoopHz = kRate / static_cast<double>(kRoarSamples);
constexpr double kShaftFullHz = 164 * kLoopHz;  // ~102 Hz; blade pass is 23 times this
constexpr double kMotorFullHz = 241 * kLoopHz;  // ~150 Hz

class TurbineVoice {
 public:
  // loopLength 0 gives a free-running voice; otherwise every random part repeats
  // every loopLength samples, and with steady controls so does the output.
  TurbineVoice(uint64_t seed, size_t loopLength);

  double Next(const StarterState &state);

 private:
  void UpdateFilters(const StarterState &state);

  Phase shaftPhase, motorPhase;
  Noise jitterNoise, flutterNoise, airNoise, lowNoise, hissNoise, bladeNoise, fireNoise, brushNoise;
  OnePole jitterFilter, flutterFilter;
  Biquad airBand, lowBand, hissHigh, hissLow, bladeBand, fireLow1, fireLow2, fireBand, brushBand, dcBlock;
  int sinceUpdate = 0;
};

}  // namespace soundgen
