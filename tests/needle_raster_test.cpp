// A turned needle drawn by DrawTurnedBitmap is, pixel for pixel, the one
// plain supersampling of every pixel in its bounds draws: the pixels it
// skips as out of reach would have had no sample on the needle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "needle_raster.h"

namespace {

/* Every pixel of the bounds, 4 x 4 samples in doubles: the drawing before
 * pixels were skipped. */
void DrawEverySample(Image &canvas, const Bitmap &bitmap, int pivotX, int pivotY, int offsetX, int offsetY,
                     double turn) {
  const int kSamples = 4;
  const double c = std::cos(turn), s = std::sin(turn);
  const double cx = pivotX + 0.5, cy = pivotY + 0.5, bx = offsetX + 0.5, by = offsetY + 0.5;
  double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
  const double corners[4][2] = {
      {0, 0}, {double(bitmap.width), 0}, {0, double(bitmap.height)}, {double(bitmap.width), double(bitmap.height)}};
  for (const auto &corner : corners) {
    const double u = corner[0] - bx, v = corner[1] - by;
    const double x = cx + u * c - v * s, y = cy + u * s + v * c;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  const double w = canvas.width, h = canvas.height;
  const int x0 = static_cast<int>(std::clamp(std::floor(left), 0.0, w));
  const int x1 = static_cast<int>(std::clamp(std::ceil(right), 0.0, w));
  const int y0 = static_cast<int>(std::clamp(std::floor(top), 0.0, h));
  const int y1 = static_cast<int>(std::clamp(std::ceil(bottom), 0.0, h));
  const float share = 1.f / (kSamples * kSamples);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float r = 0, g = 0, b = 0, cover = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = x + (sx + 0.5) / kSamples - cx, py = y + (sy + 0.5) / kSamples - cy;
          const double u = bx + px * c + py * s, v = by - px * s + py * c;
          if (u < 0 || v < 0 || u >= bitmap.width || v >= bitmap.height) continue;
          const uint8_t index = bitmap.At(static_cast<int>(u), static_cast<int>(v));
          if (index == 0) continue;
          r += bitmap.palette[index].r;
          g += bitmap.palette[index].g;
          b += bitmap.palette[index].b;
          cover += 1;
        }
      if (cover == 0) continue;
      BlendPixel(canvas, x, y, r / cover, g / cover, b / cover, cover * share);
    }
}

Bitmap Needle(int width, int height, double opaqueShare, unsigned seed) {
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  for (int i = 0; i < 256; ++i) bitmap.palette[i] = Rgb{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13)};
  bitmap.pixels.assign(static_cast<size_t>(width) * height, 0);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> chance(0, 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (chance(random) < opaqueShare) bitmap.pixels[static_cast<size_t>(y) * width + x] = uint8_t(1 + random() % 255);
  return bitmap;
}

/* A bar along the middle row, as the fuel dial's needles are. */
Bitmap Bar(int width, int height) {
  Bitmap bitmap = Needle(width, height, 0, 1);
  for (int x = 2; x < width - 1; ++x) bitmap.pixels[static_cast<size_t>(height / 2) * width + x] = 200;
  bitmap.pixels[static_cast<size_t>(height / 2 - 1) * width + width / 3] = 90;
  return bitmap;
}

Image Grey(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<uint8_t>(i * 31 % 251);
  return image;
}

TEST(TurnedBitmap, SkippingOutOfReachPixelsChangesNoPixel) {
  struct Case {
    std::string what;
    Bitmap bitmap;
    int pivotX, pivotY, offsetX, offsetY;
  };
  const Case cases[] = {
      {"a bar needle turning about its tail", Bar(60, 7), 50, 50, 3, 3},
      {"a bar needle turning about its middle", Bar(41, 5), 40, 45, 20, 2},
      {"a sparse needle, a few pixels here and there", Needle(30, 12, 0.03, 7), 40, 40, 4, 6},
      {"a needle opaque to its edges", Needle(25, 9, 1.0, 3), 50, 50, 12, 4},
      {"one pixel", Needle(1, 1, 1.0, 5), 30, 30, 0, 0},
      {"nothing opaque", Needle(20, 5, 0, 9), 40, 40, 2, 2},
      {"a needle half off the canvas", Bar(80, 9), 5, 95, 40, 4},
      {"a pivot off the bitmap and off the canvas", Bar(50, 7), -20, 30, -10, 3},
  };
  for (const Case &c : cases) {
    for (int step = 0; step < 73; ++step) {
      const double turn = step * 0.0871 - 3.2;
      Image want = Grey(100, 100), got = Grey(100, 100);
      DrawEverySample(want, c.bitmap, c.pivotX, c.pivotY, c.offsetX, c.offsetY, turn);
      DrawTurnedBitmap(got, c.bitmap, c.pivotX, c.pivotY, c.offsetX, c.offsetY, turn);
      ASSERT_TRUE(got.rgba == want.rgba) << c.what << ", turned " << turn;
    }
  }
}

}  // namespace
