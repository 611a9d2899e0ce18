// bmp_writer.cpp - the BMP file format for 8-bit palette images.
#include "bmp_writer.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// The file header is 14 bytes and the BITMAPINFOHEADER 40; each of the 256 palette entries takes
// four bytes (blue, green, red, zero), so pixel data always starts at byte 14 + 40 + 1024 = 1078.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPaletteSize = 256 * 4;
constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;

// Rows of an 8-bit BMP are padded to a multiple of four bytes: a width of 53 gives (53 + 3) & ~3 =
// 56, while a width of 28 stays 28.
uint32_t RowStride(int width) { return (static_cast<uint32_t>(width) + 3u) & ~3u; }

// Little-endian, low byte first, as the BMP headers store it; only the low 16 bits of v are
// written.
void Put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Little-endian reads; every offset CheckBmp8 passes lies below kPixelOffset, which it has already
// checked the file reaches.
uint32_t Get16(const std::vector<uint8_t> &in, size_t at) {
  return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8;
}

uint32_t Get32(const std::vector<uint8_t> &in, size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }

}  // namespace

// An empty image, or an indices vector whose length is not width times height, is refused before
// anything is written, so the row copies below stay inside the vector. The whole file is built in
// memory and written in one call.
bool WriteBmp8(const std::string &path, const IndexedImage &image) {
  if (image.width <= 0 || image.height <= 0 || image.indices.size() != static_cast<size_t>(image.width) * image.height)
    return false;
  const uint32_t stride = RowStride(image.width);
  const uint32_t pixelBytes = stride * static_cast<uint32_t>(image.height);

  std::vector<uint8_t> out;
  out.reserve(kPixelOffset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  // bfSize is the whole file length: for the 53 x 81 plate, 1078 + 56 * 81 = 5614.
  Put32(out, kPixelOffset + pixelBytes);
  Put32(out, 0);  // two reserved words
  Put32(out, kPixelOffset);

  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height));  // positive: bottom-up rows
  Put16(out, 1);                                    // planes
  Put16(out, 8);                                    // bits a pixel
  Put32(out, 0);                                    // BI_RGB
  Put32(out, pixelBytes);
  Put32(out, 2835);  // 72 dpi, as paint programs of the time wrote it
  Put32(out, 2835);
  Put32(out, 256);  // colours used
  Put32(out, 0);    // all colours important

  // The palette is a fixed array of 256 entries, so exactly kPaletteSize bytes land here, which is
  // what biClrUsed 256 and kPixelOffset assume.
  for (const Rgb8 &c : image.palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  // Indices are stored top row first, but a positive biHeight means the file holds the bottom row
  // first, so rows are copied from the last upward.
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t *row = &image.indices[static_cast<size_t>(y) * image.width];
    out.insert(out.end(), row, row + image.width);
    for (uint32_t pad = image.width; pad < stride; ++pad) out.push_back(0);
  }

  // If the file cannot be opened or the write fails, the stream tests false and so does the
  // result.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

// Width and height are what the caller expects, not values read from the file: each field is
// compared with what WriteBmp8 writes for that size.
std::string CheckBmp8(const std::string &path, int width, int height) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot be read";
  const std::vector<uint8_t> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (in.size() < kPixelOffset) return "shorter than its headers";

  const uint32_t stride = RowStride(width);
  const uint32_t pixelBytes = stride * static_cast<uint32_t>(height);
  struct Field {
    const char *name;
    uint32_t got, want;
  };
  // Fields are checked in this order and the first mismatch is the one reported; comparing the
  // real file length against the expected size also catches truncated pixel data.
  const Field fields[] = {
      {"signature", Get16(in, 0), 'B' | 'M' << 8},
      {"bfSize", Get32(in, 2), kPixelOffset + pixelBytes},
      {"file length", static_cast<uint32_t>(in.size()), kPixelOffset + pixelBytes},
      {"bfOffBits", Get32(in, 10), kPixelOffset},
      {"biSize", Get32(in, 14), kInfoHeaderSize},
      {"biWidth", Get32(in, 18), static_cast<uint32_t>(width)},
      {"biHeight", Get32(in, 22), static_cast<uint32_t>(height)},
      {"biPlanes", Get16(in, 26), 1},
      {"biBitCount", Get16(in, 28), 8},
      {"biCompression", Get32(in, 30), 0},
      {"biSizeImage", Get32(in, 34), pixelBytes},
      {"biClrUsed", Get32(in, 46), 256},
  };
  for (const Field &f : fields) {
    if (f.got != f.want) {
      char text[96];
      // Messages longer than the buffer are cut short; the char array becomes a std::string on
      // return.
      std::snprintf(text, sizeof text, "%s is %u, not %u", f.name, f.got, f.want);
      return text;
    }
  }
  return "";
}
