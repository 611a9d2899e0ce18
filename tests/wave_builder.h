// wave_builder.h - RIFF WAVE images made chunk by chunk for the sound tests,
// with room to lie about lengths and to cut a file short.
#ifndef GAUGE_TESTS_WAVE_BUILDER_H
#define GAUGE_TESTS_WAVE_BUILDER_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct WaveChunk {
  std::string tag;
  Bytes body;
  int64_t declared = -1;  // the length written in the header; -1 for the body's
};

inline void PutLe(Bytes &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

/* A PCM fmt body of `bodyBytes` bytes (16 plain, 18 with the extra-size
 * field, fewer to cut it short). */
inline Bytes PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits, size_t bodyBytes = 16) {
  Bytes f;
  uint16_t align = uint16_t(channels * bits / 8);
  PutLe(f, 1, 2);
  PutLe(f, channels, 2);
  PutLe(f, rate, 4);
  PutLe(f, rate * align, 4);
  PutLe(f, align, 2);
  PutLe(f, bits, 2);
  PutLe(f, 0, 2);
  f.resize(bodyBytes, 0);
  return f;
}

/* Chunks after "RIFF", length, "WAVE"; odd bodies get their fill byte. The
 * RIFF length is the true one unless given. */
inline Bytes WaveImage(const std::vector<WaveChunk> &chunks, int64_t riffLength = -1) {
  Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const WaveChunk &c : chunks) {
    out.insert(out.end(), c.tag.begin(), c.tag.end());
    PutLe(out, uint32_t(c.declared >= 0 ? c.declared : int64_t(c.body.size())), 4);
    out.insert(out.end(), c.body.begin(), c.body.end());
    if (c.body.size() & 1) out.push_back(0);
  }
  uint32_t length = uint32_t(riffLength >= 0 ? riffLength : int64_t(out.size() - 8));
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(length >> (8 * i));
  return out;
}

/* 16-bit mono samples of a ramp, so every sample differs from its neighbours. */
inline Bytes Ramp16(size_t samples, int16_t start = 1000) {
  Bytes out;
  for (size_t i = 0; i < samples; ++i) PutLe(out, uint16_t(int16_t(start + 7 * i)), 2);
  return out;
}

/* A plain mono 16-bit wave of the ramp above at 22050 samples a second. */
inline Bytes RampWave(size_t samples, int16_t start = 1000) {
  return WaveImage({{"fmt ", PcmFormat(1, 22050, 16)}, {"data", Ramp16(samples, start)}});
}

inline Bytes ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#endif
