// A turned needle drawn by DrawTurnedBitmap, held to what any faithful
// drawing of a turned bitmap does rather than to a second copy of its loop:
// a pixel takes colour only from the part of the needle within its own
// square, a pixel the needle covers whole shows the needle alone, a needle
// cut in two draws what the whole draws, a solid needle covers its area, one
// symmetric about its axis turns either way to mirror images, and nothing is
// written past the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "needle_raster.h"

namespace {

/* How far a point of a pixel's square lies from its centre at most (half
 * the diagonal, rounded up): no sample of a pixel lies farther. */
const double kHalfDiagonal = 0.7072;
/* Rows of guard after the canvas's last row: a write past the canvas lands
 * there. */
const int kGuardRows = 2;
const uint8_t kGuard = 0xA5;
const uint8_t kWhite = 255;  // the palette entry of the needles drawn white

Bitmap Needle(int width, int height, double opaqueShare, unsigned seed) {
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  for (int i = 0; i < 256; ++i) bitmap.palette[i] = Rgb{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13)};
  bitmap.palette[kWhite] = Rgb{255, 255, 255};
  bitmap.pixels.assign(static_cast<size_t>(width) * height, 0);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> chance(0, 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (chance(random) < opaqueShare) bitmap.pixels[static_cast<size_t>(y) * width + x] = uint8_t(1 + random() % 254);
  return bitmap;
}

/* A bar along the middle row, as the fuel dial's needles are. */
Bitmap Bar(int width, int height) {
  Bitmap bitmap = Needle(width, height, 0, 1);
  for (int x = 2; x < width - 1; ++x) bitmap.pixels[static_cast<size_t>(height / 2) * width + x] = 200;
  bitmap.pixels[static_cast<size_t>(height / 2 - 1) * width + width / 3] = 90;
  return bitmap;
}

/* The same needle with every opaque pixel white. */
Bitmap White(Bitmap bitmap) {
  for (uint8_t &p : bitmap.pixels)
    if (p) p = kWhite;
  return bitmap;
}

/* Only the needle's pixels `keep` picks. */
template <typename Keep>
Bitmap Part(Bitmap bitmap, Keep keep) {
  for (int y = 0; y < bitmap.height; ++y)
    for (int x = 0; x < bitmap.width; ++x)
      if (!keep(x, y)) bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x] = 0;
  return bitmap;
}

/* `image` made a canvas of one grey, opaque, with a guard band after its
 * last row. Its bytes are kept from one drawing to the next: memory given
 * back and taken again costs this machine more than the drawing. */
void Clear(Image *image, int width, int height, uint8_t grey) {
  image->width = width;
  image->height = height;
  image->rgba.assign(static_cast<size_t>(width) * height * 4, grey);
  for (size_t i = 3; i < image->rgba.size(); i += 4) image->rgba[i] = 255;
  image->rgba.resize(static_cast<size_t>(width) * (height + kGuardRows) * 4, kGuard);
}

bool GuardIntact(const Image &image) {
  return std::all_of(image.rgba.begin() + static_cast<size_t>(image.width) * image.height * 4, image.rgba.end(),
                     [](uint8_t b) { return b == kGuard; });
}

/* Whether pixel (x, y) is still the canvas's grey. */
bool Ground(const Image &image, int x, int y, uint8_t grey) {
  const uint8_t *p = PixelAt(image, x, y);
  return p[0] == grey && p[1] == grey && p[2] == grey && p[3] == 255;
}

uint8_t Red(const Image &image, int x, int y) { return PixelAt(image, x, y)[0]; }

bool SamePixel(const Image &a, const Image &b, int x, int y) {
  return std::equal(PixelAt(a, x, y), PixelAt(a, x, y) + 4, PixelAt(b, x, y));
}

struct Placement {
  int pivotX, pivotY, offsetX, offsetY;
};

/* Where the centre of canvas pixel (x, y) lies on the bitmap, as the header
 * places it: the centre of the bitmap's pixel (offsetX, offsetY) on the
 * centre of the canvas pixel (pivotX, pivotY), the bitmap turned by `turn`
 * clockwise on the canvas, whose y grows downward. */
struct Turned {
  Placement at;
  double cos, sin;
  Turned(const Placement &p, double turn) : at(p), cos(std::cos(turn)), sin(std::sin(turn)) {}
  void OnBitmap(int x, int y, double *u, double *v) const {
    const double dx = x - at.pivotX, dy = y - at.pivotY;
    *u = at.offsetX + 0.5 + dx * cos + dy * sin;
    *v = at.offsetY + 0.5 - dx * sin + dy * cos;
  }
};

/* Whether the square of bitmap pixel (i, j) comes nearer (u, v) than
 * `reach`. */
bool Near(double u, double v, int i, int j, double reach) {
  const double du = std::max({i - u, 0.0, u - (i + 1)}), dv = std::max({j - v, 0.0, v - (j + 1)});
  return du * du + dv * dv < reach * reach;
}

bool Opaque(const Bitmap &bitmap, int i, int j) {
  return i >= 0 && j >= 0 && i < bitmap.width && j < bitmap.height && bitmap.At(i, j) != 0;
}

/* Whether some opaque pixel of the bitmap lies within `reach` of (u, v)
 * (reach below 1: only the squares around it can). */
bool NeedleWithin(const Bitmap &bitmap, double u, double v, double reach) {
  const int i0 = static_cast<int>(std::floor(u)), j0 = static_cast<int>(std::floor(v));
  for (int j = j0 - 1; j <= j0 + 1; ++j)
    for (int i = i0 - 1; i <= i0 + 1; ++i)
      if (Opaque(bitmap, i, j) && Near(u, v, i, j, reach)) return true;
  return false;
}

/* Whether every point within `reach` of (u, v) is on an opaque pixel. */
bool NeedleAllAround(const Bitmap &bitmap, double u, double v, double reach) {
  const int i0 = static_cast<int>(std::floor(u)), j0 = static_cast<int>(std::floor(v));
  for (int j = j0 - 1; j <= j0 + 1; ++j)
    for (int i = i0 - 1; i <= i0 + 1; ++i)
      if (Near(u, v, i, j, reach) && !Opaque(bitmap, i, j)) return false;
  return true;
}

struct Case {
  std::string what;
  Bitmap bitmap;
  Placement at;
};

std::vector<Case> Cases() {
  return {
      {"a bar needle turning about its tail", Bar(60, 7), {50, 50, 3, 3}},
      {"a bar needle turning about its middle", Bar(41, 5), {40, 45, 20, 2}},
      {"a sparse needle, a few pixels here and there", Needle(30, 12, 0.03, 7), {40, 40, 4, 6}},
      {"a needle opaque to its edges", Needle(25, 9, 1.0, 3), {50, 50, 12, 4}},
      {"one pixel", Needle(1, 1, 1.0, 5), {30, 30, 0, 0}},
      {"nothing opaque", Needle(20, 5, 0, 9), {40, 40, 2, 2}},
      {"a needle across the bottom and left edges", Bar(80, 9), {5, 95, 40, 4}},
      {"a needle across the top and right edges", Needle(60, 9, 1.0, 4), {96, 3, 10, 4}},
      {"a pivot off the bitmap and off the canvas", Bar(50, 7), {-20, 30, -10, 3}},
  };
}

const int kSide = 100;

/* Whether the bitmap lies wholly on the square canvas at every turn: its
 * corner farthest from the pivot stays inside. */
bool OnCanvasAtEveryTurn(const Case &c) {
  const double bx = c.at.offsetX + 0.5, by = c.at.offsetY + 0.5;
  const double reach = std::hypot(std::max(bx, c.bitmap.width - bx), std::max(by, c.bitmap.height - by));
  const double px = c.at.pivotX + 0.5, py = c.at.pivotY + 0.5;
  return px - reach >= 0 && py - reach >= 0 && px + reach <= kSide && py + reach <= kSide;
}

const int kTurns = 41;
double Turn(int step) { return step * 0.1571 - 3.2; }  // round the whole circle and a little past it

TEST(TurnedBitmap, APixelTakesColourOnlyFromTheNeedleWithinItsSquareAndNothingPastTheCanvas) {
  Image black, white;
  for (const Case &c : Cases()) {
    for (int step = 0; step < kTurns; ++step) {
      const double turn = Turn(step);
      const Turned turned(c.at, turn);
      // On black and on white: what the needle covers whole is the same on
      // both, what it leaves alone is the ground.
      Clear(&black, kSide, kSide, 0);
      Clear(&white, kSide, kSide, 255);
      DrawTurnedBitmap(black, c.bitmap, c.at.pivotX, c.at.pivotY, c.at.offsetX, c.at.offsetY, turn);
      DrawTurnedBitmap(white, c.bitmap, c.at.pivotX, c.at.pivotY, c.at.offsetX, c.at.offsetY, turn);
      ASSERT_TRUE(GuardIntact(black) && GuardIntact(white)) << c.what << ", turned " << turn << ": past the canvas";
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          double u = 0, v = 0;
          turned.OnBitmap(x, y, &u, &v);
          if (!NeedleWithin(c.bitmap, u, v, kHalfDiagonal)) {
            ASSERT_TRUE(Ground(black, x, y, 0) && Ground(white, x, y, 255))
                << c.what << ", turned " << turn << ": drew " << x << "," << y << " out of the needle's reach";
          } else if (NeedleAllAround(c.bitmap, u, v, kHalfDiagonal)) {
            ASSERT_TRUE(SamePixel(black, white, x, y))
                << c.what << ", turned " << turn << ": the ground shows through " << x << "," << y;
          }
        }
    }
  }
}

// White on black a pixel's red is its coverage: every sample falls on one
// pixel of the needle or none, so the two parts' coverages add up to the
// whole's (each rounded once), and a needle wholly on the canvas covers its
// area.
TEST(TurnedBitmap, ANeedleCutInTwoDrawsWhatTheWholeDraws) {
  for (const Case &c : Cases()) {
    const Bitmap whole = White(c.bitmap);
    const int across = c.bitmap.width / 3, down = c.bitmap.height / 2;
    const std::pair<std::string, std::pair<Bitmap, Bitmap>> cuts[] = {
        {"cut across",
         {Part(whole, [&](int x, int) { return x < across; }), Part(whole, [&](int x, int) { return x >= across; })}},
        {"cut along",
         {Part(whole, [&](int, int y) { return y < down; }), Part(whole, [&](int, int y) { return y >= down; })}},
    };
    int opaque = 0;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < whole.width; ++x) opaque += Opaque(whole, x, y);
    Image all, first, second;
    for (int step = 0; step < kTurns; ++step) {
      const double turn = Turn(step);
      const auto draw = [&](const Bitmap &bitmap, Image *image) {
        Clear(image, kSide, kSide, 0);
        DrawTurnedBitmap(*image, bitmap, c.at.pivotX, c.at.pivotY, c.at.offsetX, c.at.offsetY, turn);
      };
      draw(whole, &all);
      for (const auto &[name, parts] : cuts) {
        draw(parts.first, &first);
        draw(parts.second, &second);
        for (int y = 0; y < kSide; ++y)
          for (int x = 0; x < kSide; ++x)
            ASSERT_LE(std::abs(Red(first, x, y) + Red(second, x, y) - Red(all, x, y)), 1)
                << c.what << ", " << name << ", turned " << turn << ", at " << x << "," << y;
      }
      if (!OnCanvasAtEveryTurn(c)) continue;
      double covered = 0;
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) covered += Red(all, x, y) / 255.0;
      // Sampled finely enough, the needle's area to within a pixel.
      EXPECT_NEAR(covered, opaque, 1.0) << c.what << ", turned " << turn;
    }
  }
}

// A needle symmetric about its middle row, turned about a pixel of that
// row, draws at -turn the mirror image of what it draws at +turn, the
// mirror being the pivot's row.
TEST(TurnedBitmap, ANeedleSymmetricAboutItsAxisTurnsEitherWayToMirrorImages) {
  Bitmap tapered = Needle(40, 7, 0, 1);
  const int reach[] = {8, 20, 30, 39};  // row 0 and 6, 1 and 5, 2 and 4, 3
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < reach[std::min(y, 6 - y)]; ++x) tapered.pixels[static_cast<size_t>(y) * 40 + x] = kWhite;
  const Placement at = {50, 50, 5, 3};
  const int height = 2 * at.pivotY + 1;
  for (const double turn : {0.3, 1.1, 2.0, 2.9, 0.7854}) {
    Image down, up;
    Clear(&down, kSide, height, 90);
    Clear(&up, kSide, height, 90);
    DrawTurnedBitmap(down, tapered, at.pivotX, at.pivotY, at.offsetX, at.offsetY, turn);
    DrawTurnedBitmap(up, tapered, at.pivotX, at.pivotY, at.offsetX, at.offsetY, -turn);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < kSide; ++x)
        ASSERT_TRUE(std::equal(PixelAt(down, x, y), PixelAt(down, x, y) + 4, PixelAt(up, x, height - 1 - y)))
            << "turned " << turn << ", at " << x << "," << y;
  }
}

}  // namespace
