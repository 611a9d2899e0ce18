// Second-order filter sections (the usual "audio cookbook" designs) and a one-pole
// smoother: the spectral shaping of every noise layer.
#pragma once

namespace soundgen {

class Biquad {
 public:
  void SetLowpass(double hz, double q, double rate);
  void SetHighpass(double hz, double q, double rate);
  // Band-pass with 0 dB gain at the centre, so a layer's level does not depend on q.
  void SetBandpass(double hz, double q, double rate);

  double Process(double x) {
    // Transposed direct form II: keeps its state sane when coefficients change per block.
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }

 private:
  void Set(double nb0, double nb1, double nb2, double na0, double na1, double na2);
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double z1 = 0.0, z2 = 0.0;
};

// One-pole low-pass. For white noise of unit variance its output has variance
// alpha / (2 - alpha), which UnitGain() undoes.
class OnePole {
 public:
  void SetLowpass(double hz, double rate);
  double Process(double x) { return y += alpha * (x - y); }
  double UnitGain() const;

 private:
  double alpha = 1.0;
  double y = 0.0;
};

}  // namespace soundgen
