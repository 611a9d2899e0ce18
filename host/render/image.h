/* image.h - the renderer's canvas: 8-bit RGBA, row-major, top row first,
 * with the few pixel operations the drawing code shares. */
#ifndef GAUGE_HOST_IMAGE_H
#define GAUGE_HOST_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba; /* row-major, top row first */
};

struct Colour {
  uint8_t r, g, b;
};

/* A Windows colour value, 0x00BBGGRR. */
inline Colour FromColourRef(uint32_t value) {
  return Colour{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)};
}

inline bool Contains(const Image &image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

inline uint8_t *PixelAt(Image &image, int x, int y) {
  return &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
}

inline const uint8_t *PixelAt(const Image &image, int x, int y) {
  return &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
}

/* Lays `colour` over the pixel with the given coverage, 0 to 1; the canvas
 * stays opaque. The caller keeps x, y inside the image. */
inline void BlendPixel(Image &image, int x, int y, float r, float g, float b, float coverage) {
  if (!(coverage > 0.f)) return;
  if (coverage > 1.f) coverage = 1.f;
  uint8_t *p = PixelAt(image, x, y);
  const float keep = 1.f - coverage;
  p[0] = static_cast<uint8_t>(p[0] * keep + r * coverage + 0.5f);
  p[1] = static_cast<uint8_t>(p[1] * keep + g * coverage + 0.5f);
  p[2] = static_cast<uint8_t>(p[2] * keep + b * coverage + 0.5f);
  p[3] = 255;
}

#endif
