// A gauge's picture drawn at a panel's size: the scaled picture keeps its
// colours where they are, a click maps back to the pixel that was drawn
// there, and sizes a panel file should not have are refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "image_scale.h"

namespace {

// Cells of `cell` pixels, red at the top left, blue beside it.
Image Checkerboard(int width, int height, int cell) {
  // Pixels are stored row by row at four bytes each, red, green, blue, alpha; the size is
  // multiplied in size_t so that a large width times height cannot overflow int before the resize.
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t *p = PixelAt(image, x, y);
      // The cell column plus the cell row decides the colour: with cell 16, pixel 16,0 gives 1 and
      // is blue, while 16,16 gives 2 and is red again.
      const bool red = (x / cell + y / cell) % 2 == 0;
      p[0] = red ? 220 : 20;
      p[1] = 30;
      p[2] = red ? 20 : 200;
      p[3] = 255;
    }
  return image;
}

TEST(ImageScale, KeepsEachCornersColourAtTheNewSize) {
  struct Case {
    int width, height;
  } cases[] = {{128, 128}, {40, 40}, {96, 48}, {64, 64}, {33, 200}};
  // A 64 x 64 board of 16-pixel cells has four cells a side, so its corners are red at 0,0, blue
  // at 63,0 and 0,63, and red at 63,63; each scaled corner must keep its own colour within 6 per
  // channel, which leaves room for blending with a neighbouring cell.
  const Image from = Checkerboard(64, 64, 16);
  for (const Case &c : cases) {
    Image scaled;
    std::string error;
    ASSERT_TRUE(ScaleImage(from, c.width, c.height, &scaled, &error)) << error;
    ASSERT_EQ(scaled.width, c.width);
    ASSERT_EQ(scaled.height, c.height);
    ASSERT_EQ(scaled.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
    const int corners[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto &corner : corners) {
      // A corner of 1 picks the last pixel on that side: on the 33 x 200 case the far corner is
      // 32,199 in the scaled picture and 63,63 in the source.
      const int sx = corner[0] * (c.width - 1), sy = corner[1] * (c.height - 1);
      const int gx = corner[0] * (from.width - 1), gy = corner[1] * (from.height - 1);
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(PixelAt(scaled, sx, sy)[k], PixelAt(from, gx, gy)[k], 6)
            << c.width << "x" << c.height << " corner " << sx << "," << sy << " channel " << k;
    }
  }
}

TEST(ImageScale, ClickMapsBackToThePixelDrawnThere) {
  struct Case {
    int gaugeWidth, gaugeHeight, scaledWidth, scaledHeight;
  } cases[] = {{302, 302, 150, 150}, {302, 302, 129, 129}, {53, 81, 106, 162}, {56, 94, 57, 95},
               {501, 154, 501, 154}, {3, 3, 1, 1},         {1, 1, 8192, 8192}};
  for (const Case &c : cases) {
    const ScaleMap map{c.gaugeWidth, c.gaugeHeight, c.scaledWidth, c.scaledHeight};
    // From the smaller side to the larger and back lands where it started.
    const bool enlarged = c.scaledWidth >= c.gaugeWidth;
    const int smallW = enlarged ? c.gaugeWidth : c.scaledWidth, smallH = enlarged ? c.gaugeHeight : c.scaledHeight;
    for (int y = 0; y < smallH; ++y)
      for (int x = 0; x < smallW; ++x) {
        int mx = -1, my = -1, bx = -1, by = -1;
        if (enlarged) {
          ASSERT_TRUE(GaugeToScaled(map, x, y, &mx, &my));
          ASSERT_TRUE(ScaledToGauge(map, mx, my, &bx, &by));
        } else {
          ASSERT_TRUE(ScaledToGauge(map, x, y, &mx, &my));
          ASSERT_TRUE(GaugeToScaled(map, mx, my, &bx, &by));
        }
        ASSERT_EQ(bx, x) << c.gaugeWidth << "->" << c.scaledWidth << " at " << x;
        ASSERT_EQ(by, y) << c.gaugeHeight << "->" << c.scaledHeight << " at " << y;
      }
    // The last scaled pixel stays inside the gauge, one more is outside.
    int gx = -1, gy = -1;
    // The last scaled pixel must map inside the gauge, while one step past the right edge, a
    // negative row, or a gauge x equal to its width must return false.
    ASSERT_TRUE(ScaledToGauge(map, c.scaledWidth - 1, c.scaledHeight - 1, &gx, &gy));
    EXPECT_LT(gx, c.gaugeWidth);
    EXPECT_LT(gy, c.gaugeHeight);
    EXPECT_FALSE(ScaledToGauge(map, c.scaledWidth, 0, &gx, &gy));
    EXPECT_FALSE(ScaledToGauge(map, 0, -1, &gx, &gy));
    EXPECT_FALSE(GaugeToScaled(map, c.gaugeWidth, 0, &gx, &gy));
  }
  int x, y;
  // A zero width on either side must be refused before any division by it.
  EXPECT_FALSE(ScaledToGauge(ScaleMap{0, 10, 10, 10}, 0, 0, &x, &y)) << "an empty gauge divides by zero";
  EXPECT_FALSE(GaugeToScaled(ScaleMap{10, 10, 10, 0}, 0, 0, &x, &y)) << "an empty picture divides by zero";
}

TEST(ImageScale, DrawnSizeFollowsThePanelsWidthAndHeight) {
  struct Case {
    std::optional<int> width, height;
    int scaledWidth, scaledHeight;
  } cases[] = {{{}, {}, 302, 151}, {150, {}, 150, 75}, {151, {}, 151, 76}, {150, 20, 150, 20}, {1, {}, 1, 1}};
  for (const Case &c : cases) {
    // With no width given the picture keeps 302 x 151; a width alone scales the height by the same
    // ratio and rounds up at the half, so 151 gives 151 * 151 / 302 = 75.5, drawn as 76, and 1
    // gives 0.5, drawn as 1; a given height is used as it stands.
    const ScaleMap map = DrawnSize(302, 151, c.width, c.height);
    EXPECT_EQ(map.gaugeWidth, 302);
    EXPECT_EQ(map.scaledWidth, c.scaledWidth);
    EXPECT_EQ(map.scaledHeight, c.scaledHeight) << "width " << c.scaledWidth;
  }
}

TEST(ImageScale, RefusesSizesItCannotDrawWithoutTouchingTheOutput) {
  struct Case {
    const char *wrong;
    int width, height;
  } cases[] = {{"an empty width is drawn", 0, 10},
               {"a negative height is drawn", 10, -1},
               {"a huge side is allocated", 100000, 1},
               {"a huge area is allocated", 8192, 8192},
               {"INT_MAX wraps the size", 2147483647, 2147483647}};
  const Image from = Checkerboard(8, 8, 2);
  for (const Case &c : cases) {
    // The output is filled beforehand with a 2 x 2 picture, so a width still 2 after a refusal
    // shows that the output was left untouched.
    Image out = Checkerboard(2, 2, 1);
    std::string error;
    EXPECT_FALSE(ScaleImage(from, c.width, c.height, &out, &error)) << c.wrong;
    // The message must begin with the requested size, written as "cannot scale to W x H".
    EXPECT_EQ(error.find("cannot scale to " + std::to_string(c.width) + " x " + std::to_string(c.height)), 0u)
        << c.wrong << ": " << error;
    EXPECT_EQ(out.width, 2) << c.wrong;
  }
  // The rgba buffer is one byte shorter than width * height * 4, and an Image{} holds no pixels;
  // both must be refused, not scaled.
  Image broken = from;
  broken.rgba.pop_back();
  Image out;
  std::string error;
  EXPECT_FALSE(ScaleImage(broken, 4, 4, &out, &error)) << "a source shorter than its size is read past its end";
  EXPECT_FALSE(ScaleImage(Image{}, 4, 4, &out, &error)) << "an empty source is scaled";
}

}  // namespace
