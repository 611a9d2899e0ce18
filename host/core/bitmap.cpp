/* bitmap.cpp */
#include "bitmap.h"

#include <cstring>

namespace {

// p[3] is widened before the shift, so a top byte of 0x80 or more does not land in an int's sign
// bit.
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool DecodeDib(const uint8_t *data, size_t size, Bitmap *out, std::string *error, size_t pixelOffset) {
  // 40 bytes cover every BITMAPINFOHEADER field read below.
  if (!data || size < 40) {
    *error = "bitmap resource shorter than its header";
    return false;
  }
  uint32_t headerSize = Le32(data);
  int32_t width = static_cast<int32_t>(Le32(data + 4));
  int32_t height = static_cast<int32_t>(Le32(data + 8));
  uint16_t bits = Le16(data + 14);
  uint32_t compression = Le32(data + 16);
  uint32_t colours = Le32(data + 32);
  if (headerSize < 40 || headerSize > size) {
    *error = "bitmap header size is wrong";
    return false;
  }
  if (bits != 8 || compression != 0) {
    *error = "bitmap is not 8 bits a pixel, uncompressed";
    return false;
  }
  bool topDown = height < 0;
  // A negative height marks top-down rows; its size is the absolute value, taken in 64 bits.
  int64_t rows = topDown ? -static_cast<int64_t>(height) : height;
  // The 4096 limit keeps stride times rows small enough to test against `size` without overflow.
  if (width <= 0 || rows <= 0 || width > 4096 || rows > 4096) {
    *error = "bitmap size out of range";
    return false;
  }
  // A colour count of 0 means a full palette of 256.
  if (colours == 0) colours = 256;
  if (colours > 256) {
    *error = "bitmap palette larger than 256 colours";
    return false;
  }
  uint64_t paletteEnd = static_cast<uint64_t>(headerSize) + colours * 4ull;
  // Rows are padded to 4 bytes: a width of 5 has a stride of 8.
  uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~3ull;
  if (pixelOffset != 0 && pixelOffset < paletteEnd) {
    *error = "bitmap pixel data offset lies inside its header or palette";
    return false;
  }
  const uint64_t pixelsStart = pixelOffset != 0 ? pixelOffset : paletteEnd;
  // The remaining bytes are compared, not `pixelsStart` plus the data, so the sum cannot wrap;
  // since `pixelsStart` is at least `paletteEnd`, the palette read below also stays within `size`.
  if (pixelsStart > size || stride * rows > size - pixelsStart) {
    *error = "bitmap pixels run past the resource";
    return false;
  }
  out->width = width;
  out->height = static_cast<int>(rows);
  // Entries beyond `colours` are black.
  out->palette.fill(Rgb{0, 0, 0});
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t *q = data + headerSize + i * 4;  // stored blue, green, red, 0
    out->palette[i] = Rgb{q[2], q[1], q[0]};
  }
  out->pixels.resize(static_cast<size_t>(width) * rows);
  const uint8_t *bitsStart = data + pixelsStart;
  for (int64_t y = 0; y < rows; ++y) {
    // Bottom-up rows are flipped: with 3 rows, output row 0 is read from stored row 2.
    int64_t source = topDown ? y : rows - 1 - y;
    std::memcpy(&out->pixels[static_cast<size_t>(y) * width], bitsStart + source * stride, width);
  }
  return true;
}
