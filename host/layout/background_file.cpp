/* background_file.cpp - a background .bmp read, 8 bits as the simulator
 * wants it, or 24 and 32 bits made 8 for a preview. */
#include "background_file.h"

#include <map>

#include "text_file.h"

namespace {

// The file header is this many bytes, so the DIB starts here; the file's pixel offset counts from
// byte 0, and subtracting this turns it into the DIB-relative offset that DecodeDib and
// DecodeDirect take.
constexpr size_t kFileHeaderBytes = 14;  // before the DIB that resources keep
// 64 << 20 is 67,108,864 bytes; ReadRegularFile refuses a larger file before any of it is parsed.
constexpr size_t kMaxBackgroundBytes = size_t{64} << 20;
constexpr int kMaxSide = 4096;  // as DecodeDib takes an 8-bit one
// The colour cube a picture of more than 256 colours is drawn in.
constexpr int kCubeRed = 6, kCubeGreen = 7, kCubeBlue = 6;

// Little-endian; the top byte is widened to uint32_t before its shift by 24 so that a byte of 0x80
// or more does not shift into the sign bit of an int.
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

const char *CompressionName(uint32_t compression) {
  switch (compression) {
    case 0: return "uncompressed";
    case 1: return "RLE8-compressed";
    case 2: return "RLE4-compressed";
    case 3: return "bit-field";
    case 4: return "JPEG-compressed";
    case 5: return "PNG-compressed";
    default: return "of an unknown compression";
  }
}

uint8_t CubeIndex(const Rgb &c) {
  // Rounds v from 0..255 to 0..levels-1: red 200 with 6 levels is (200*5+127)/255 = 4, green 100
  // with 7 levels is (100*6+127)/255 = 2, blue 0 is 0, giving (4*7+2)*6+0 = 180; the largest index
  // is (5*7+6)*6+5 = 251.
  auto level = [](uint8_t v, int levels) { return (v * (levels - 1) + 127) / 255; };
  return static_cast<uint8_t>((level(c.r, kCubeRed) * kCubeGreen + level(c.g, kCubeGreen)) * kCubeBlue +
                              level(c.b, kCubeBlue));
}

/* Direct colour (24 or 32 bits, uncompressed) made 8-bit. */
bool DecodeDirect(const uint8_t *dib, size_t size, size_t pixelOffset, Bitmap *out, std::string *why) {
  const uint32_t headerSize = Le32(dib);
  const int32_t width = static_cast<int32_t>(Le32(dib + 4));
  const int32_t height = static_cast<int32_t>(Le32(dib + 8));
  const unsigned bytesPerPixel = Le16(dib + 14) / 8;
  // A negative height marks rows stored top first; the negation is done in 64 bits so that
  // INT32_MIN does not overflow.
  const bool topDown = height < 0;
  const int64_t rows = topDown ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || rows <= 0 || width > kMaxSide || rows > kMaxSide) {
    *why = "its size is out of range";
    return false;
  }
  // Each row is padded to a multiple of 4 bytes: a width of 5 at 3 bytes a pixel is 15 bytes,
  // stored as 16.
  const uint64_t stride = (static_cast<uint64_t>(width) * bytesPerPixel + 3) & ~3ull;
  // pixelOffset <= size is tested first so that size - pixelOffset cannot wrap; the product is
  // 64-bit and both factors are at most 4096 wide or tall.
  if (pixelOffset < headerSize || pixelOffset > size || stride * rows > size - pixelOffset) {
    *why = "its pixels run past the file";
    return false;
  }
  std::vector<Rgb> colours(static_cast<size_t>(width) * rows);
  for (int64_t y = 0; y < rows; ++y) {
    // A bottom-up file stores the picture's last row first, so output row y reads stored row
    // rows-1-y.
    const uint8_t *row = dib + pixelOffset + (topDown ? y : rows - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t *p = row + static_cast<size_t>(x) * bytesPerPixel;  // blue, green, red
      colours[static_cast<size_t>(y) * width + x] = Rgb{p[2], p[1], p[0]};
    }
  }
  out->width = width;
  out->height = static_cast<int>(rows);
  out->pixels.resize(colours.size());
  // Keys are 0xRRGGBB; the loop stops as soon as a 257th distinct colour is found, and the map's
  // order gives the palette ascending packed colours.
  std::map<uint32_t, uint8_t> palette;
  for (size_t i = 0; i < colours.size() && palette.size() <= 256; ++i)
    palette.emplace(colours[i].r << 16 | colours[i].g << 8 | colours[i].b, 0);
  if (palette.size() <= 256) {
    size_t index = 0;
    for (auto &[rgb, at] : palette) {
      at = static_cast<uint8_t>(index);
      out->palette[index++] = Rgb{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                  static_cast<uint8_t>(rgb)};
    }
    for (size_t i = 0; i < colours.size(); ++i)
      out->pixels[i] = palette[colours[i].r << 16 | colours[i].g << 8 | colours[i].b];
    return true;
  }
  // The 6 x 7 x 6 cube fills the first 252 palette entries, each level spread evenly over 0..255:
  // red level 3 is 3*255/5 = 153.
  for (int r = 0; r < kCubeRed; ++r)
    for (int g = 0; g < kCubeGreen; ++g)
      for (int b = 0; b < kCubeBlue; ++b)
        out->palette[(r * kCubeGreen + g) * kCubeBlue + b] =
            Rgb{static_cast<uint8_t>(r * 255 / (kCubeRed - 1)), static_cast<uint8_t>(g * 255 / (kCubeGreen - 1)),
                static_cast<uint8_t>(b * 255 / (kCubeBlue - 1))};
  for (size_t i = 0; i < colours.size(); ++i) out->pixels[i] = CubeIndex(colours[i]);
  return true;
}

}  // namespace

bool ReadBackground(const std::string &path, Bitmap *out, std::string *error, std::string *warning) {
  std::string text, why;
  if (!ReadRegularFile(path, kMaxBackgroundBytes, &text, &why)) {
    *error = "the background " + why;
    return false;
  }
  const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
  // At least the 14-byte file header and a 40-byte info header are needed before the depth and
  // compression fields are read.
  if (text.size() < kFileHeaderBytes + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
    *error = "the background " + path + " is not a BMP file";
    return false;
  }
  // bfOffBits: where the pixels start, from the file's first byte.
  const uint32_t pixels = Le32(bytes + 10);
  if (pixels < kFileHeaderBytes || pixels >= text.size()) {
    *error = "the background " + path + ": its pixel data offset " + std::to_string(pixels) + " lies outside the file";
    return false;
  }
  const uint8_t *dib = bytes + kFileHeaderBytes;
  const size_t dibSize = text.size() - kFileHeaderBytes;
  const unsigned bits = Le16(dib + 14);
  const uint32_t compression = Le32(dib + 16);
  if (bits == 8 && compression == 0) {
    // Only an 8-bit uncompressed picture goes to DecodeDib, which is what the simulator draws, so
    // no warning is set.
    if (DecodeDib(dib, dibSize, out, &why, pixels - kFileHeaderBytes)) return true;
    *error = "the background " + path + ": " + why;
    return false;
  }
  const std::string what = "the background " + path + " is " + std::to_string(bits) + " bits a pixel, " +
                           CompressionName(compression) + "; the simulator draws only 8 bits a pixel, uncompressed";
  // The info header's own size must be at least 40 and lie inside the DIB before DecodeDirect
  // reads its fields.
  if ((bits == 24 || bits == 32) && compression == 0 && Le32(dib) >= 40 && Le32(dib) <= dibSize) {
    if (!DecodeDirect(dib, dibSize, pixels - kFileHeaderBytes, out, &why)) {
      *error = what + ", and " + why;
      return false;
    }
    *warning = what + ": drawn here as it is; save it as 8 bits (256 colours) for the simulator";
    return true;
  }
  *error = what + ", and this host does not draw it either: save it as 8 bits (256 colours)";
  return false;
}
