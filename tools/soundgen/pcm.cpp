// PCM conversion: rounding to the nearest step, clamping what does not fit.
#include "pcm.h"

#include <cmath>

namespace soundgen {

namespace {
long Quantise(double x, double scale, long lo, long hi, size_t *clipped) {
  // lround rounds halves away from zero. A value outside [lo, hi] is counted once and pinned to
  // the nearer bound.
  long v = std::lround(x * scale);
  if (v < lo || v > hi) {
    ++*clipped;
    v = v < lo ? lo : hi;
  }
  return v;
}

void PutPcm16(std::vector<uint8_t> &out, long v) {
  // Going through int16_t gives the two's-complement bit pattern. The low byte is stored first, as
  // little-endian order needs.
  uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
  out.push_back(static_cast<uint8_t>(u & 0xFF));
  out.push_back(static_cast<uint8_t>(u >> 8));
}
}  // namespace

std::vector<uint8_t> ToPcm16(const std::vector<double> &samples, size_t *clipped) {
  size_t count = 0;
  std::vector<uint8_t> out;
  out.reserve(samples.size() * 2);
  // The 16-bit range is symmetric, so -1.0 maps to -32767 and never reaches -32768.
  for (double x : samples) PutPcm16(out, Quantise(x, 32767.0, -32767, 32767, &count));
  if (clipped) *clipped = count;
  return out;
}

std::vector<uint8_t> ToPcm8(const std::vector<double> &samples, size_t *clipped) {
  size_t count = 0;
  std::vector<uint8_t> out;
  out.reserve(samples.size());
  // With scale 127, an input of 1.0 becomes 127, stored as byte 255, and -1.0 becomes -127, stored
  // as byte 1. Only values below about -1.004 reach byte 0.
  for (double x : samples) out.push_back(static_cast<uint8_t>(128 + Quantise(x, 127.0, -128, 127, &count)));
  if (clipped) *clipped = count;
  return out;
}

std::vector<int16_t> ReadPcm16(const std::vector<uint8_t> &bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  return out;
}

std::vector<uint8_t> FadeInPcm16(const std::vector<uint8_t> &bytes, size_t fadeSamples) {
  std::vector<int16_t> samples = ReadPcm16(bytes);
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // The gain rises linearly and reaches 1 only at fadeSamples. With fadeSamples 4, the first
    // samples are scaled by 0, 0.25, 0.5 and 0.75, then pass unchanged. A fadeSamples of 0 leaves
    // every sample as it is.
    double gain = i < fadeSamples ? static_cast<double>(i) / static_cast<double>(fadeSamples) : 1.0;
    PutPcm16(out, std::lround(samples[i] * gain));
  }
  return out;
}

}  // namespace soundgen
