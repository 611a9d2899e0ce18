// Shapes in time: smooth fades and ramps that the sounds build their envelopes from.
#pragma once
#include <algorithm>
#include <cmath>

namespace soundgen {

constexpr double kPi = 3.14159265358979323846;

// 0 below edge0, 1 above edge1, an S-curve between with zero slope at both ends.
inline double SmoothStep(double edge0, double edge1, double x) {
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Raised-cosine fade-in over [start, start + length]: 0 before, 1 after.
inline double FadeIn(double t, double start, double length) {
  if (t <= start) return 0.0;
  if (t >= start + length) return 1.0;
  return 0.5 - 0.5 * std::cos(kPi * (t - start) / length);
}

// Raised-cosine fade-out that reaches 0 exactly at `end`.
inline double FadeOut(double t, double end, double length) { return FadeIn(end - t, 0.0, length); }

// A damped partial for percussive sounds: amplitude e^(-t/decay), 0 before it starts.
inline double DampedSine(double t, double hz, double decay, double phase = 0.0) {
  if (t < 0.0) return 0.0;
  return std::exp(-t / decay) * std::sin(2.0 * kPi * hz * t + phase);
}

}  // namespace soundgen
