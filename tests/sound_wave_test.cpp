// The wave parser of the sound layer on its own: which chunks it takes, in
// which order, and that no file, however short or lying, is read past its end.
#include <gtest/gtest.h>

#include "wave.h"
#include "wave_builder.h"

namespace {

// The default fmt body is 16 bytes: in the cases its body starts at 20, after the 12-byte RIFF
// header and the 8-byte chunk header, and the next chunk header follows at 36.
const Bytes kFmt = PcmFormat(1, 22050, 16);
const WaveChunk kFact = {"fact", {0x10, 0x20, 0x30, 0x40}};
// A data chunk of the given number of filler bytes; declared, when given, is the length the header
// claims, which need not match the body's real size.
WaveChunk Data(size_t bytes, int64_t declared = -1) { return {"data", Bytes(bytes, 0x55), declared}; }

// Shortens an image to length bytes, so that a body, a chunk header or a fill byte runs past the
// end of the file.
Bytes Cut(Bytes image, size_t length) {
  image.resize(length);
  return image;
}

// Bit flags for which of ParseWave's three outputs a case passes; a clear bit passes nullptr, and
// kAll sets all three.
enum Asked { kFormat = 1, kData = 2, kSize = 4, kAll = 7 };

// The expected return and outputs of one parse; format and data are byte offsets, so the expected
// pointers can be rebuilt against each case's own image.
struct ParseCase {
  const char *what;
  Bytes image;
  int asked;
  int result;
  int64_t format, data;  // offsets into the image, -1 for null
  uint32_t size;
};

// Offsets follow the layout: a 12-byte RIFF header, then each chunk as an 8-byte header and a body
// padded to even length. In the first case fmt's body runs from 20 to 36, fact's header sits at 36
// with its body from 44 to 48, and data's header sits at 48 with its body at 56.
TEST(ParseWave, TakesTheFirstFormatAndTheFirstNonEmptyDataWithinTheFile) {
  // In the RIFF-length-28 case the file ends at 8 + 28 = 36, where data's header would start. In
  // the wrap case junk's body starts at 44, and 44 + 0xFFFFFFF7 passes 2^32.
  const ParseCase cases[] = {
      {"fmt, fact, data: the shipped order", WaveImage({{"fmt ", kFmt}, kFact, Data(6)}), kAll, 1, 20, 56, 6},
      {"data before fmt loads the same", WaveImage({Data(6), {"fmt ", kFmt}}), kAll, 1, 34, 20, 6},
      {"an odd chunk is skipped with its fill byte", WaveImage({{"fmt ", kFmt}, {"LIST", {1, 2, 3}}, Data(4)}), kAll, 1,
       20, 56, 4},
      {"a 13-byte fmt ends the parse", WaveImage({{"fmt ", PcmFormat(1, 22050, 16, 13)}, Data(4)}), kAll, 0, -1, -1, 0},
      {"a 14-byte fmt is enough", WaveImage({{"fmt ", PcmFormat(1, 22050, 16, 14)}, Data(4)}), kAll, 1, 20, 42, 4},
      {"18-byte fmt with extra-size 36 and no extra bytes",
       WaveImage({{"fmt ",
                   [] {
                     Bytes f = PcmFormat(1, 22050, 8, 18);
                     // Byte 16 is the low byte of the extra-size field. The case expects the
                     // missing 36 bytes to be ignored: data is still found at 58, right after
                     // fact.
                     f[16] = 36;
                     return f;
                   }()},
                  kFact,
                  Data(3)}),
       kAll, 1, 20, 58, 3},
      {"an empty data chunk before fmt is replaced by a later one", WaveImage({Data(0), {"fmt ", kFmt}, Data(4)}), kAll,
       1, 28, 52, 4},
      {"an empty data chunk after fmt ends the parse with no samples", WaveImage({{"fmt ", kFmt}, Data(0), Data(4)}),
       kAll, 1, 20, 44, 0},
      {"the second fmt is not looked at", WaveImage({{"fmt ", kFmt}, {"fmt ", Bytes(13)}, Data(2)}), kAll, 1, 20, 66,
       2},
      {"no data chunk", WaveImage({{"fmt ", kFmt}, kFact}), kAll, 0, 20, -1, 0},
      {"a file cut inside the data body", Cut(WaveImage({{"fmt ", kFmt}, Data(100)}), 60), kAll, 0, 20, -1, 0},
      {"a file cut inside a chunk header", Cut(WaveImage({{"fmt ", kFmt}, Data(4)}), 40), kAll, 0, 20, -1, 0},
      {"a missing last fill byte ends the walk", Cut(WaveImage({{"fmt ", kFmt}, {"LIST", {1, 2, 3}}}), 47), kAll, 0, 20,
       -1, 0},
      {"a RIFF length past the file is bounded by the file", WaveImage({{"fmt ", kFmt}, Data(4)}, 0xFFFFFFFF), kAll, 1,
       20, 44, 4},
      {"a RIFF length that ends before the data hides it", WaveImage({{"fmt ", kFmt}, Data(4)}, 28), kAll, 0, 20, -1,
       0},
      {"a data length of 2^32 - 1", WaveImage({{"fmt ", kFmt}, Data(4, 0xFFFFFFFF)}), kAll, 0, 20, -1, 0},
      {"a skipped chunk whose length would wrap the offset",
       WaveImage({{"fmt ", kFmt}, {"junk", Bytes(2), 0xFFFFFFF7}, Data(4)}), kAll, 0, 20, -1, 0},
      {"a fmt length past the end", WaveImage({{"fmt ", kFmt, 0x7FFFFFFF}}), kAll, 0, -1, -1, 0},
      {"not RIFF",
       [] {
         Bytes w = WaveImage({{"fmt ", kFmt}, Data(4)});
         w[0] = 'r';
         return w;
       }(),
       kAll, 0, -1, -1, 0},
      {"not WAVE",
       [] {
         Bytes w = WaveImage({{"fmt ", kFmt}, Data(4)});
         w[11] = 'X';
         return w;
       }(),
       kAll, 0, -1, -1, 0},
      {"only the 12-byte header", WaveImage({}), kAll, 0, -1, -1, 0},
      {"shorter than the header", Cut(WaveImage({}), 11), kAll, 0, -1, -1, 0},
      {"format alone is asked: done at the fmt chunk", WaveImage({{"fmt ", kFmt}, Data(4)}), kFormat, 1, 20, -1, 0},
      {"data and size alone: done at the data chunk, before fmt", WaveImage({Data(6), {"fmt ", kFmt}}), kData | kSize,
       1, -1, 20, 6},
      {"size alone", WaveImage({{"fmt ", kFmt}, Data(6)}), kSize, 1, -1, -1, 6},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Outputs start dirty: the parser must clear what it is asked for.
    const void *format = &c, *data = &c;
    uint32_t size = 12345;
    // Unasked outputs get nullptr, so the cases with fewer bits show the walk stopping once the
    // asked ones are found, as when format alone ends at the fmt chunk.
    int result = ParseWave(c.image.data(), uint32_t(c.image.size()), c.asked & kFormat ? &format : nullptr,
                           c.asked & kData ? &data : nullptr, c.asked & kSize ? &size : nullptr);
    EXPECT_EQ(result, c.result);
    const uint8_t *base = c.image.data();
    if (c.asked & kFormat) {
      EXPECT_EQ(format, c.format < 0 ? nullptr : base + c.format);
    }
    if (c.asked & kData) {
      EXPECT_EQ(data, c.data < 0 ? nullptr : base + c.data);
    }
    if (c.asked & kSize) {
      EXPECT_EQ(size, c.size);
    }
  }
}

// A null image returns 0 and clears all three outputs; a zero length over a real image also
// returns 0.
TEST(ParseWave, ReadsNothingWithoutAnImage) {
  const void *format = &format, *data = &data;
  uint32_t size = 7;
  EXPECT_EQ(ParseWave(nullptr, 1000, &format, &data, &size), 0);
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  Bytes wave = WaveImage({{"fmt ", kFmt}, Data(4)});
  EXPECT_EQ(ParseWave(wave.data(), 0, &format, &data, &size), 0);
  EXPECT_EQ(ParseWave(wave.data(), uint32_t(wave.size()), nullptr, nullptr, nullptr), 0)
      << "nothing asked, nothing to finish the walk";
}

TEST(ParseWave, ShippedSoundsParseToTheirSamples) {
  struct Shipped {
    const char *file;
    uint16_t bits;
    uint32_t bytes;
  } shipped[] = {
      {"click.wav", 8, 438},         {"spool.wav", 16, 352590},
      {"roar.wav", 16, 70824},       {"starter_down.wav", 16, 312494},
      {"pump_down.wav", 16, 312494},
  };
  for (const Shipped &s : shipped) {
    SCOPED_TRACE(s.file);
    Bytes wave = ReadFileBytes(std::string(GAUGE_SOURCE_DIR) + "/engine3/res/" + s.file);
    ASSERT_FALSE(wave.empty());
    const void *format = nullptr, *data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ParseWave(wave.data(), uint32_t(wave.size()), &format, &data, &size), 1);
    const uint8_t *f = static_cast<const uint8_t *>(format);
    // These are little-endian 16-bit fields of the fmt body: bytes 0-1 hold the format tag, 2-3
    // the channel count and 14-15 the bits per sample.
    EXPECT_EQ(f[0] | f[1] << 8, 1) << "PCM";
    EXPECT_EQ(f[2] | f[3] << 8, 1) << "mono";
    EXPECT_EQ(f[14] | f[15] << 8, s.bits);
    EXPECT_EQ(size, s.bytes);
    EXPECT_EQ(static_cast<const uint8_t *>(data) + size, wave.data() + wave.size())
        << "the samples run to the end of the file";
  }
}

}  // namespace
