// RIFF WAVE files as the engine-3 modules carry them: "RIFF" length "WAVE", then
// "fmt ", an optional "fact", and "data", each chunk padded to an even length.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

struct WaveLayout {
  uint16_t bitsPerSample = 16;
  // The 18-byte fmt chunk writes its extra-size field with this value, yet no extra
  // bytes follow; PCM readers ignore the field.
  bool extraSizeField = false;
  uint16_t extraSize = 0;
  bool factChunk = true;  // a 4-byte sample count between "fmt " and "data"
};

std::vector<uint8_t> EncodeWave(const WaveLayout &layout, const std::vector<uint8_t> &data);

bool WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);
bool ReadFileBytes(const std::string &path, std::vector<uint8_t> *bytes);

uint16_t ReadLe16(const std::vector<uint8_t> &bytes, size_t offset);
uint32_t ReadLe32(const std::vector<uint8_t> &bytes, size_t offset);

}  // namespace soundgen
