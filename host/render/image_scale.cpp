/* image_scale.cpp - resampling through stb_image_resize, kept private to
 * this file. */
#include "image_scale.h"

#include <cstdint>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

bool ScaleImage(const Image &from, int width, int height, Image *out, std::string *error) {
  if (!DrawableSize(from.width, from.height) || from.rgba.size() != static_cast<size_t>(from.width) * from.height * 4) {
    *error = "the picture to scale is empty or its pixels do not match its size";
    return false;
  }
  if (!DrawableSize(width, height)) {
    *error = "cannot scale to " + std::to_string(width) + " x " + std::to_string(height) + ": " + DrawableSizeRule();
    return false;
  }
  // Works in a local image and moves it into *out only at the end, so a refused size or a failed
  // resample leaves *out as it was.
  Image scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.rgba.resize(static_cast<size_t>(width) * height * 4);
  // Four channels with alpha at index 3 and no flags: stb converts from sRGB to linear light,
  // weights colour by alpha while filtering, and clamps samples at the borders. Rows are packed
  // tightly, width * 4 bytes each.
  if (!stbir_resize_uint8_srgb_edgemode(from.rgba.data(), from.width, from.height, from.width * 4, scaled.rgba.data(),
                                        width, height, width * 4, 4, 3, 0, STBIR_EDGE_CLAMP)) {
    *error = "the resampler could not get its working memory";
    return false;
  }
  *out = std::move(scaled);
  return true;
}
