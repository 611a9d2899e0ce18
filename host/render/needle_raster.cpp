/* needle_raster.cpp - scale-table interpolation and turned bitmaps. */
#include "needle_raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;
/* The host refuses longer tables; never read further than it would. */
const int kMaxScaleEntries = 256;
/* Samples a pixel, in each direction. */
const int kSamples = 4;

struct ScalePoint {
  double value;
  double angle;
};

/* Brings a turn into (-pi, pi]. */
double ShortTurn(double turn) {
  turn = std::fmod(turn, 2 * kPi);
  if (turn > kPi) turn -= 2 * kPi;
  if (turn <= -kPi) turn += 2 * kPi;
  return turn;
}

}  // namespace

std::optional<double> NeedleAngle(const NonlinearityPoint *scale, int count, int pivotX, int pivotY, double value) {
  if (!scale || count < 1 || count > kMaxScaleEntries) return std::nullopt;
  std::vector<ScalePoint> points;
  for (int i = 0; i < count; ++i) {
    // A NaN in the table has no place in the order; leave it out.
    if (std::isnan(scale[i].value)) continue;
    const double dx = static_cast<double>(scale[i].x) - pivotX;
    const double dy = static_cast<double>(scale[i].y) - pivotY;
    points.push_back(ScalePoint{scale[i].value, std::atan2(dy, dx)});
  }
  if (points.empty()) return std::nullopt;
  std::stable_sort(points.begin(), points.end(),
                   [](const ScalePoint &a, const ScalePoint &b) { return a.value < b.value; });
  // Unwrap, so that a scale across the left of the dial does not jump at +-pi.
  for (size_t i = 1; i < points.size(); ++i)
    points[i].angle = points[i - 1].angle + ShortTurn(points[i].angle - points[i - 1].angle);

  if (std::isnan(value) || value <= points.front().value) return points.front().angle;
  if (value >= points.back().value) return points.back().angle;
  size_t i = 1;
  while (points[i].value < value) ++i;
  const ScalePoint &a = points[i - 1], &b = points[i];
  const double t = (value - a.value) / (b.value - a.value);  // a.value < value <= b.value
  return a.angle + t * (b.angle - a.angle);
}

void DrawTurnedBitmap(Image &canvas, const Bitmap &bitmap, int pivotX, int pivotY, int offsetX, int offsetY,
                      double turn) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || !std::isfinite(turn)) return;
  const double c = std::cos(turn), s = std::sin(turn);
  // Pixel centres: the bitmap's pivot pixel centre sits on the canvas pivot pixel centre.
  const double cx = pivotX + 0.5, cy = pivotY + 0.5;
  const double bx = offsetX + 0.5, by = offsetY + 0.5;

  // The turned bitmap's bounds on the canvas.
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
  // Clamped as doubles first: a pivot far off the canvas must not overflow an int.
  const double w = canvas.width, h = canvas.height;
  const int x0 = static_cast<int>(std::clamp(std::floor(left), 0.0, w));
  const int x1 = static_cast<int>(std::clamp(std::ceil(right), 0.0, w));
  const int y0 = static_cast<int>(std::clamp(std::floor(top), 0.0, h));
  const int y1 = static_cast<int>(std::clamp(std::ceil(bottom), 0.0, h));

  // Most of a turned needle's bounds is see-through. Every sample of a pixel
  // lies within kSampleReach of its centre, and turning keeps distances, so
  // a pixel whose centre falls back farther than that from the bitmap's
  // opaque part has no sample there: skipping it leaves the pixel as the
  // samples would. The reach is padded well past any rounding.
  const double kSampleReach = 0.5 * std::sqrt(2.0) * (kSamples - 1) / kSamples + 0.25;
  int opaqueLeft = bitmap.width, opaqueRight = -1, opaqueTop = bitmap.height, opaqueBottom = -1;
  for (int v = 0; v < bitmap.height; ++v)
    for (int u = 0; u < bitmap.width; ++u)
      if (bitmap.At(u, v) != 0) {
        opaqueLeft = std::min(opaqueLeft, u);
        opaqueRight = std::max(opaqueRight, u + 1);
        opaqueTop = std::min(opaqueTop, v);
        opaqueBottom = std::max(opaqueBottom, v + 1);
      }
  if (opaqueRight < 0) return;  // nothing to draw
  const double reachLeft = opaqueLeft - kSampleReach, reachRight = opaqueRight + kSampleReach;
  const double reachTop = opaqueTop - kSampleReach, reachBottom = opaqueBottom + kSampleReach;

  const float share = 1.f / (kSamples * kSamples);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double px = x + 0.5 - cx, py = y + 0.5 - cy;
      const double u = bx + px * c + py * s, v = by - px * s + py * c;
      if (u < reachLeft || u >= reachRight || v < reachTop || v >= reachBottom) continue;
      float r = 0, g = 0, b = 0, cover = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Back from the canvas into the bitmap: turn by -turn about the pivot.
          const double px = x + (sx + 0.5) / kSamples - cx, py = y + (sy + 0.5) / kSamples - cy;
          const double u = bx + px * c + py * s, v = by - px * s + py * c;
          if (u < 0 || v < 0 || u >= bitmap.width || v >= bitmap.height) continue;
          const uint8_t index = bitmap.At(static_cast<int>(u), static_cast<int>(v));
          if (index == 0) continue;  // black is the needle's transparent ground
          const Rgb &colour = bitmap.palette[index];
          r += colour.r;
          g += colour.g;
          b += colour.b;
          cover += 1;
        }
      }
      if (cover == 0) continue;
      BlendPixel(canvas, x, y, r / cover, g / cover, b / cover, cover * share);
    }
  }
}
