/* bitmap.h - an 8-bit palettised image decoded from a module's bitmap
 * resource (a DIB without its file header, as Windows keeps it). */
#ifndef GAUGE_HOST_BITMAP_H
#define GAUGE_HOST_BITMAP_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r, g, b;
};

struct Bitmap {
  int width = 0;
  int height = 0;
  std::array<Rgb, 256> palette{};
  std::vector<uint8_t> pixels;  // palette indexes, top row first

  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

/* Decodes an uncompressed 8-bit DIB. Anything else, or a resource whose
 * sizes do not fit its bytes, gives false and a reason: never a read past
 * `size`. The pixels start `pixelOffset` bytes from the DIB's first byte
 * (a .bmp file's bfOffBits less its 14-byte file header), or, when it is 0,
 * right after the palette, as resources keep them; an offset inside the
 * header or palette, or whose pixels run past `size`, is refused. */
bool DecodeDib(const uint8_t *data, size_t size, Bitmap *out, std::string *error, size_t pixelOffset = 0);

#endif
