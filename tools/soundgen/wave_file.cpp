// Writing and reading the bytes of a wave file.
#include "wave_file.h"

#include <fstream>
#include <iterator>

#include "sound_format.h"

namespace soundgen {

namespace {
void PutTag(std::vector<uint8_t> &out, const char *tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
// Little-endian, low byte first; only the low 16 bits of v are written.
void Put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
// Two 16-bit halves, the low half first, give the four little-endian bytes.
void Put32(std::vector<uint8_t> &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
}  // namespace

// Chunks are written in the order CheckWave reads them back. blockAlign is 1 for 8-bit and 2 for
// 16-bit mono, and data must already hold whole samples at the layout's depth.
std::vector<uint8_t> EncodeWave(const WaveLayout &layout, const std::vector<uint8_t> &data) {
  const uint32_t blockAlign = kChannels * layout.bitsPerSample / 8;
  const uint32_t dataBytes = static_cast<uint32_t>(data.size());
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, 0);  // patched below, once the length is known
  PutTag(out, "WAVE");

  PutTag(out, "fmt ");
  Put32(out, layout.extraSizeField ? 18 : 16);
  Put16(out, 1);  // WAVE_FORMAT_PCM
  Put16(out, kChannels);
  Put32(out, kRateHz);
  Put32(out, kRateHz * blockAlign);
  Put16(out, blockAlign);
  Put16(out, layout.bitsPerSample);
  if (layout.extraSizeField) Put16(out, layout.extraSize);

  if (layout.factChunk) {
    PutTag(out, "fact");
    Put32(out, 4);
    Put32(out, dataBytes / blockAlign);
  }

  PutTag(out, "data");
  Put32(out, dataBytes);
  out.insert(out.end(), data.begin(), data.end());
  if (dataBytes % 2 != 0) out.push_back(0);  // fill byte: the next chunk starts even

  // Everything after the first 8 bytes, fill byte included: 488 for the 496-byte click. The next
  // line writes it little-endian into bytes 4 to 7.
  uint32_t riffLength = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riffLength >> (8 * i));
  return out;
}

bool WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream's state after the write, so a failed open or a short write both answer false.
  return static_cast<bool>(file);
}

bool ReadFileBytes(const std::string &path, std::vector<uint8_t> *bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

uint16_t ReadLe16(const std::vector<uint8_t> &bytes, size_t offset) {
  // A read past the end gives 0 instead of touching memory, so CheckWave can read the fields of a
  // short file and report a mismatch.
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t ReadLe32(const std::vector<uint8_t> &bytes, size_t offset) {
  if (offset + 4 > bytes.size()) return 0;
  // All four bytes are bounds-checked before the two halves are read, so a field cut off partway
  // reads as 0 rather than as half a value.
  return static_cast<uint32_t>(ReadLe16(bytes, offset)) | (static_cast<uint32_t>(ReadLe16(bytes, offset + 2)) << 16);
}

}  // namespace soundgen
