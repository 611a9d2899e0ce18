// bmp_writer.h - writes and re-reads the 8-bit, 256-colour Windows bitmaps
// that the gauge modules carry as resources.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
};

// A palette image: indices are stored top row first, one byte a pixel.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::array<Rgb8, 256> palette{};
  std::vector<uint8_t> indices;
};

// BITMAPFILEHEADER + BITMAPINFOHEADER (40 bytes, BI_RGB, biClrUsed 256),
// 256 palette entries, rows bottom-up and padded to 4 bytes.
bool WriteBmp8(const std::string &path, const IndexedImage &image);

// Reads the file back and checks every header field the modules' resource
// compiler and the host rely on. Answers an empty string when all is well,
// else what is wrong.
std::string CheckBmp8(const std::string &path, int width, int height);
