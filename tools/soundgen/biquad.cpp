// Coefficients of the filter sections.
#include "biquad.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Keeps a swept centre frequency clear of 0 Hz and of the Nyquist limit, where the
// designs break down.
double SafeOmega(double hz, double rate) {
  // The clamp band is 5 Hz up to 0.47 of the sample rate. At a rate of 44100, any request above
  // 20727 Hz is designed at 20727 Hz, and one below 5 Hz at 5 Hz.
  double clamped = std::clamp(hz, 5.0, rate * 0.47);
  return 2.0 * kPi * clamped / rate;
}
}  // namespace

// Every coefficient is divided by na0, so that Process can assume a0 is 1. In the three designs
// here na0 is 1 + alpha, which is above 1 for a positive q.
void Biquad::Set(double nb0, double nb1, double nb2, double na0, double na1, double na2) {
  b0 = nb0 / na0;
  b1 = nb1 / na0;
  b2 = nb2 / na0;
  a1 = na1 / na0;
  a2 = na2 / na0;
}

void Biquad::SetLowpass(double hz, double q, double rate) {
  double w = SafeOmega(hz, rate), c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  Set((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void Biquad::SetHighpass(double hz, double q, double rate) {
  double w = SafeOmega(hz, rate), c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  Set((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void Biquad::SetBandpass(double hz, double q, double rate) {
  double w = SafeOmega(hz, rate), c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  // A numerator of alpha, 0, -alpha over the shared denominator is what puts the response at
  // exactly 1 at the centre frequency.
  Set(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

// The pole sits at e^(-2 pi hz / rate), so a higher cut-off gives a larger alpha. An alpha of 1
// makes Process pass its input straight through.
void OnePole::SetLowpass(double hz, double rate) { alpha = 1.0 - std::exp(-2.0 * kPi * hz / rate); }

// This is the reciprocal of the output's standard deviation for unit-variance white noise. For
// example, alpha 0.1 gives sqrt(1.9 / 0.1) = sqrt(19), about 4.36.
double OnePole::UnitGain() const { return std::sqrt((2.0 - alpha) / alpha); }

}  // namespace soundgen
