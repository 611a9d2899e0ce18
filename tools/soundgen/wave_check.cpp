// Field-by-field check of a wave file, read at fixed offsets (independently of the writer).
#include "wave_check.h"

#include <cstring>
#include <sstream>

#include "sound_format.h"

namespace soundgen {

namespace {

// Checker keeps only the first mismatch: once ok is false, every later Equal and Tag returns at
// once, so problem names the earliest difference, which the later ones usually follow from.
class Checker {
 public:
  explicit Checker(std::string *problem) : problem(problem) {}

  void Equal(const char *what, uint32_t actual, uint32_t expected) {
    if (actual == expected || !ok) return;
    std::ostringstream text;
    text << what << " is " << actual << ", expected " << expected;
    Fail(text.str());
  }

  void Tag(const std::vector<uint8_t> &file, size_t offset, const char *tag) {
    if (!ok) return;
    // The bounds test comes before memcmp, so a file too short for the tag fails here instead of
    // reading past its end.
    if (offset + 4 > file.size() || std::memcmp(&file[offset], tag, 4) != 0)
      Fail(std::string("no \"") + tag + "\" at offset " + std::to_string(offset));
  }

  void Fail(const std::string &text) {
    ok = false;
    *problem = text;
  }

  bool ok = true;

 private:
  std::string *problem;
};

}  // namespace

bool CheckWave(const std::vector<uint8_t> &file, const ShippedSound &expected, std::vector<uint8_t> *data,
               std::string *problem) {
  Checker check(problem);
  const WaveLayout &layout = expected.layout;
  const uint32_t fmtLength = layout.extraSizeField ? 18 : 16;
  const uint32_t blockAlign = kChannels * layout.bitsPerSample / 8;
  const uint32_t pad = expected.dataBytes % 2;
  // Each chunk counts its 8-byte header. For the click (fmt 18, fact, 438 data bytes, no pad),
  // riffLength = 4 + 26 + 12 + 446 = 488, so the file must be 496 bytes.
  const uint32_t riffLength = 4 + (8 + fmtLength) + (layout.factChunk ? 12 : 0) + (8 + expected.dataBytes + pad);

  check.Equal("file size", static_cast<uint32_t>(file.size()), 8 + riffLength);
  check.Tag(file, 0, "RIFF");
  check.Equal("RIFF length", ReadLe32(file, 4), riffLength);
  check.Tag(file, 8, "WAVE");

  check.Tag(file, 12, "fmt ");
  check.Equal("fmt length", ReadLe32(file, 16), fmtLength);
  check.Equal("format tag", ReadLe16(file, 20), 1);
  check.Equal("channels", ReadLe16(file, 22), kChannels);
  check.Equal("sample rate", ReadLe32(file, 24), kRateHz);
  check.Equal("byte rate", ReadLe32(file, 28), kRateHz * blockAlign);
  check.Equal("block align", ReadLe16(file, 32), blockAlign);
  check.Equal("bits per sample", ReadLe16(file, 34), layout.bitsPerSample);
  if (layout.extraSizeField) check.Equal("extra size", ReadLe16(file, 36), layout.extraSize);

  // 12 bytes of RIFF header plus the fmt chunk's 8-byte header and body: offset 36 for a 16-byte
  // fmt chunk, 38 for an 18-byte one.
  size_t offset = 20 + fmtLength;
  if (layout.factChunk) {
    check.Tag(file, offset, "fact");
    check.Equal("fact length", ReadLe32(file, offset + 4), 4);
    // For the spool sound, 352590 data bytes over a block align of 2 gives 176295, the same as
    // kSpoolSamples.
    check.Equal("fact sample count", ReadLe32(file, offset + 8), expected.dataBytes / blockAlign);
    offset += 12;
  }
  check.Tag(file, offset, "data");
  check.Equal("data length", ReadLe32(file, offset + 4), expected.dataBytes);
  // Testing ok first means the file size and data length already matched, so the fill byte and the
  // data range are inside the file.
  if (check.ok && pad) check.Equal("fill byte", file[offset + 8 + expected.dataBytes], 0);
  if (check.ok && data) data->assign(file.begin() + offset + 8, file.begin() + offset + 8 + expected.dataBytes);
  return check.ok;
}

}  // namespace soundgen
