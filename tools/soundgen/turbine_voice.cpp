// Layers of the starter's voice and how each follows the shaft speed.
#include "turbine_voice.h"

#include <cmath>

#include "envelope.h"

namespace soundgen {

namespace {

// Filters follow the controls in blocks: fine enough for sweeps of a few seconds.
constexpr int kControlBlock = 16;

struct Partial {
  int harmonic;  // of the shaft rate
  double level;
};

// Shaft rumble, a 14-vane compressor stage, 23 turbine blades with the sidebands
// that a slightly unbalanced rotor puts beside them, and the blade tone's overtones.
constexpr Partial kWhinePartials[] = {
    {1, 0.30}, {2, 0.14}, {3, 0.06}, {14, 0.32}, {22, 0.14}, {23, 1.00}, {24, 0.12}, {46, 0.30}, {69, 0.07},
};
constexpr int kMotorHarmonics = 40;
constexpr int kCommutatorHarmonic = 16;  // segments of the motor's commutator: the buzz in its hum

constexpr double kWhineLevel = 0.050;
constexpr double kMotorLevel = 0.045;
constexpr double kAirLevel = 0.110;
constexpr double kLowLevel = 0.180;
constexpr double kHissLevel = 0.016;
constexpr double kBladeNoiseLevel = 0.090;
constexpr double kFireLowLevel = 0.300;
constexpr double kFireBandLevel = 0.110;
constexpr double kBrushLevel = 0.030;

constexpr double kJitterDepth = 0.004;  // slow wander of the shaft speed, as a fraction
constexpr double kFlutterDepth = 0.35;  // flicker of the flame roar

// Partials fade out before the Nyquist limit (no aliasing as they sweep up)
// and below the audible range (no thumps of near-DC energy).
double Audible(double hz) { return SmoothStep(10500.0, 9000.0, hz) * SmoothStep(8.0, 30.0, hz); }

double Sine(double cycles) { return std::sin(2.0 * kPi * cycles); }

}  // namespace

TurbineVoice::TurbineVoice(uint64_t seed, size_t loopLength)
    : jitterNoise(seed * 16 + 1, loopLength),
      flutterNoise(seed * 16 + 2, loopLength),
      airNoise(seed * 16 + 3, loopLength),
      lowNoise(seed * 16 + 4, loopLength),
      hissNoise(seed * 16 + 5, loopLength),
      bladeNoise(seed * 16 + 6, loopLength),
      fireNoise(seed * 16 + 7, loopLength),
      brushNoise(seed * 16 + 8, loopLength) {
  jitterFilter.SetLowpass(2.0, kRate);
  flutterFilter.SetLowpass(7.0, kRate);
  hissHigh.SetHighpass(3500.0, 0.7071, kRate);
  hissLow.SetLowpass(9000.0, 0.7071, kRate);
  fireLow1.SetLowpass(320.0, 0.7071, kRate);
  fireLow2.SetLowpass(320.0, 0.7071, kRate);
  fireBand.SetBandpass(850.0, 1.0, kRate);
  dcBlock.SetHighpass(22.0, 0.7071, kRate);
}

void TurbineVoice::UpdateFilters(const StarterState &state) {
  airBand.SetBandpass(350.0 + 1650.0 * state.rpm, 0.9, kRate);
  lowBand.SetLowpass(150.0 + 450.0 * state.rpm, 0.7071, kRate);
  brushBand.SetBandpass(700.0 + 2300.0 * state.rpm, 1.4, kRate);
  // The air ripping past the blades narrows around the blade tone.
  bladeBand.SetBandpass(23.0 * kShaftFullHz * state.rpm, 22.0, kRate);
}

double TurbineVoice::Next(const StarterState &state) {
  if (sinceUpdate == 0) UpdateFilters(state);
  if (++sinceUpdate == kControlBlock) sinceUpdate = 0;

  double jitter = jitterFilter.Process(jitterNoise.Next()) * jitterFilter.UnitGain();
  double flutter = flutterFilter.Process(flutterNoise.Next()) * flutterFilter.UnitGain();
  double rpm = state.rpm;

  // Frequency wander stays linear in the zero-mean jitter: over one roar loop it then
  // adds no net phase, and the tones come back in step at the seam.
  double shaftHz = kShaftFullHz * rpm * (1.0 + kJitterDepth * jitter);
  double shaft = shaftPhase.Advance(shaftHz, kRate);
  double whine = 0.0;
  for (const Partial &p : kWhinePartials) whine += p.level * Audible(shaftHz * p.harmonic) * Sine(shaft * p.harmonic);

  // The motor is geared to the shaft, so its hum rises with it.
  double motorHz = kMotorFullHz * rpm * (1.0 + kJitterDepth * jitter);
  double motor = motorPhase.Advance(motorHz, kRate);
  double hum = 0.0;
  for (int k = 1; k <= kMotorHarmonics; ++k) {
    double level = 1.0 / std::pow(k, 1.3) + 0.08 * std::exp(-0.5 * std::pow((k - kCommutatorHarmonic) / 1.5, 2.0));
    hum += level * Audible(motorHz * k) * Sine(motor * k);
  }

  double air = airBand.Process(airNoise.Next()) * std::pow(rpm, 1.5) * (1.0 + 0.12 * std::tanh(flutter));
  double low = lowBand.Process(lowNoise.Next()) * rpm;
  double hiss = hissLow.Process(hissHigh.Process(hissNoise.Next())) * std::pow(rpm, 2.5);
  double blade = bladeBand.Process(bladeNoise.Next()) * std::pow(rpm, 1.5);
  // Brushes sparking on the commutator: heard from the first turn, whenever current flows.
  double brush = brushBand.Process(brushNoise.Next()) * state.drive * SmoothStep(0.0, 0.12, rpm);
  double fireIn = fireNoise.Next();
  double fire =
      (kFireLowLevel * fireLow2.Process(fireLow1.Process(fireIn)) + kFireBandLevel * fireBand.Process(fireIn)) *
      state.combustion * (1.0 + kFlutterDepth * std::tanh(flutter));

  double mix = kWhineLevel * std::pow(rpm, 1.5) * whine + kMotorLevel * state.drive * hum + kAirLevel * air +
               kLowLevel * low + kHissLevel * hiss + kBladeNoiseLevel * blade + kBrushLevel * brush + fire;
  return dcBlock.Process(mix);
}

}  // namespace soundgen
