// canvas.cpp - anti-aliased filling by signed distance, and resampling.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The blend is not clamped, so a t outside 0..1 extrapolates beyond a or b.
Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Channels are not clamped; a k above 1 can take them past 255.
Colour Scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }

Colour Grey(float v) { return {v, v, v}; }

namespace {

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  // Projects p onto the line through a and b, with t the fraction along a-b; clamping t to 0..1
  // makes points beyond either end measure to the nearer endpoint. A zero-length segment measures
  // to a.
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.f, 1.f);
  return Length(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// Distance to the centre minus the radius: a point 5 from the centre of a radius-3 circle gives 2,
// one at the centre gives -3.
Shape Circle(float cx, float cy, float r) {
  return {[=](float x, float y) { return Length(x - cx, y - cy) - r; }, cx - r, cy - r, cx + r, cy + r};
}

Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // hx, hy are the half-sizes of the inner rectangle whose corners are the centres of the
  // roundings, and qx, qy how far the point lies beyond it on each axis. Outside, the Euclidean
  // distance to that rectangle minus the radius; inside, the less negative of qx, qy minus the
  // radius. For RoundRect(0, 0, 10, 10, 2) at (5, 5): hx = 3, qx = qy = -3, distance -3 - 2 = -5.
  const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return {[=](float x, float y) {
            const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
            return Length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - radius;
          },
          x0, y0, x1, y1};
}

// A zero radius gives sharp corners.
Shape Rect(float x0, float y0, float x1, float y1) { return RoundRect(x0, y0, x1, y1, 0); }

Shape Bar(float x0, float y0, float x1, float y1, float width) {
  const float len = Length(x1 - x0, y1 - y0);
  // A zero-length bar takes +x as its direction so nothing divides by zero.
  const float ux = len > 0 ? (x1 - x0) / len : 1, uy = len > 0 ? (y1 - y0) / len : 0;
  const float hw = width / 2;
  return {[=](float x, float y) {
            const float along = (x - x0) * ux + (y - y0) * uy;
            const float across = -(x - x0) * uy + (y - y0) * ux;
            // The rectangle distance in the bar's own frame: len long, centred at len / 2 along
            // it, hw either side across. Each rotated corner lies within hw of an endpoint on both
            // axes, so the axis-aligned box below contains the bar.
            const float qx = std::abs(along - len / 2) - len / 2, qy = std::abs(across) - hw;
            return Length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f);
          },
          std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw, std::max(y0, y1) + hw};
}

Shape Capsule(float x0, float y0, float x1, float y1, float width) {
  const float hw = width / 2;
  // Distance to the segment minus half the width, which rounds both ends.
  return {[=](float x, float y) { return SegmentDistance(x, y, x0, y0, x1, y1) - hw; }, std::min(x0, x1) - hw,
          std::min(y0, y1) - hw, std::max(x0, x1) + hw, std::max(y0, y1) + hw};
}

Shape Polygon(std::vector<Point> points) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Point &p : points) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {[points](float x, float y) {
            float d = 1e9f;
            bool inside = false;
            // j trails i as the previous vertex, starting at the last, so the closing edge is
            // visited too. The distance is the nearest edge's; inside is decided by counting edges
            // a ray toward +x crosses (even-odd). The half-open test on y skips horizontal edges,
            // so b.y - a.y is never zero in the division.
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
              const Point &a = points[i];
              const Point &b = points[j];
              d = std::min(d, SegmentDistance(x, y, a.x, a.y, b.x, b.y));
              if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
            }
            return inside ? -d : d;
          },
          x0, y0, x1, y1};
}

// max(a, -b) is a outside b; the result lies within a, so a's box serves. The values are not exact
// distances away from the edges, but sign and near-edge values are what Fill uses.
Shape Subtract(Shape a, Shape b) {
  return {[a, b](float x, float y) { return std::max(a.distance(x, y), -b.distance(x, y)); }, a.x0, a.y0, a.x1, a.y1};
}

// Offsets the edge outward by `by`; the box moves by the same amount, shrinking for a negative
// value.
Shape Grow(Shape a, float by) {
  return {[a, by](float x, float y) { return a.distance(x, y) - by; }, a.x0 - by, a.y0 - by, a.x1 + by, a.y1 + by};
}

// Samples the original shape at the point shifted back.
Shape Move(Shape a, float dx, float dy) {
  return {[a, dx, dy](float x, float y) { return a.distance(x - dx, y - dy); }, a.x0 + dx, a.y0 + dy, a.x1 + dx,
          a.y1 + dy};
}

Paint Solid(Colour c) {
  return [c](float, float) { return c; };
}

// t is the point's projection on the from-to direction, 0 at (x0, y0) and 1 at (x1, y1), clamped
// so the colour stays flat beyond either end; the floor on len2 avoids dividing by zero when both
// points coincide.
Paint Gradient(float x0, float y0, Colour from, float x1, float y1, Colour to) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
  return [=](float x, float y) {
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.f, 1.f);
    return Mix(from, to, t);
  };
}

// Pixels default to zero, so a new canvas is transparent black.
Canvas::Canvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

Canvas::Canvas(int width, int height, Colour opaque) : Canvas(width, height) {
  for (Pixel &p : pixels_) p = {opaque.r, opaque.g, opaque.b, 1};
}

// Source-over on premultiplied values: c weighted by coverage, the old pixel by 1 - coverage.
// Coverage 0.5 of red 200 over opaque black gives r 100 and alpha 1. Pixels off the canvas and
// coverage of zero or less are ignored; coverage above 1 is capped.
void Canvas::Blend(int x, int y, Colour c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  coverage = std::min(coverage, 1.f);
  Pixel &p = pixels_[static_cast<size_t>(y) * width_ + x];
  const float keep = 1 - coverage;
  p.r = c.r * coverage + p.r * keep;
  p.g = c.g * coverage + p.g * keep;
  p.b = c.b * coverage + p.b * keep;
  p.a = coverage + p.a * keep;
}

void Canvas::Fill(const Shape &shape, const Paint &paint, float opacity) {
  // The box is widened by a pixel on each side, since anti-aliased edges reach half a pixel past
  // the shape, and clamped to the canvas.
  const int xa = std::max(0, static_cast<int>(std::floor(shape.x0)) - 1);
  const int ya = std::max(0, static_cast<int>(std::floor(shape.y0)) - 1);
  const int xb = std::min(width_ - 1, static_cast<int>(std::ceil(shape.x1)) + 1);
  const int yb = std::min(height_ - 1, static_cast<int>(std::ceil(shape.y1)) + 1);
  for (int y = ya; y <= yb; ++y) {
    for (int x = xa; x <= xb; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      // A distance of d covers about half a pixel minus d of the pixel's width.
      const float coverage = std::clamp(0.5f - shape.distance(fx, fy), 0.f, 1.f);
      // A pixel centre on the edge (distance 0) gets 0.5, one half a pixel inside gets 1, one half
      // a pixel outside gets nothing; opacity scales the result.
      if (coverage > 0) Blend(x, y, paint(fx, fy), coverage * opacity);
    }
  }
}

// Expects x and y inside the canvas; Over and Alpha do no range test.
Colour Canvas::Over(int x, int y) const {
  const Pixel &p = pixels_[static_cast<size_t>(y) * width_ + x];
  return {p.r, p.g, p.b};
}

float Canvas::Alpha(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x].a; }

// Replaces the pixel rather than blending, storing premultiplied values: alpha 0.5 keeps half of
// c.
void Canvas::Set(int x, int y, Colour c, float alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = {c.r * alpha, c.g * alpha, c.b * alpha, alpha};
}

Canvas Canvas::Resized(int width, int height) const {
  Canvas out(width, height);
  // Source pixels per target pixel. From 302 to 129, sx is about 2.341: target pixel 0 takes
  // source pixels 0 and 1 at full weight and pixel 2 at 0.341.
  const double sx = static_cast<double>(width_) / width, sy = static_cast<double>(height_) / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Average the source area that the target pixel covers, each source
      // pixel weighted by its overlap.
      const double ax = x * sx, bx = (x + 1) * sx, ay = y * sy, by = (y + 1) * sy;
      Pixel sum;
      double total = 0;
      // Starts at the source pixel holding the area's first edge and stops past its far edge or
      // the canvas end.
      for (int v = static_cast<int>(ay); v < height_ && v < by; ++v) {
        const double wy = std::min<double>(v + 1, by) - std::max<double>(v, ay);
        for (int u = static_cast<int>(ax); u < width_ && u < bx; ++u) {
          const double w = wy * (std::min<double>(u + 1, bx) - std::max<double>(u, ax));
          const Pixel &p = pixels_[static_cast<size_t>(v) * width_ + u];
          sum.r += static_cast<float>(p.r * w), sum.g += static_cast<float>(p.g * w);
          sum.b += static_cast<float>(p.b * w), sum.a += static_cast<float>(p.a * w);
          total += w;
        }
      }
      // Dividing by the total weight normalises the average; averaging premultiplied values keeps
      // transparent neighbours from darkening edges. A zero total leaves the pixel transparent.
      const float k = total > 0 ? static_cast<float>(1 / total) : 0;
      out.pixels_[static_cast<size_t>(y) * width + x] = {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
    }
  }
  return out;
}

// Source-over with premultiplied pixels: the source is added as it is and the destination scaled
// by 1 - source alpha; pixels falling off this canvas are skipped.
void Canvas::Draw(const Canvas &from, int x, int y) {
  for (int v = 0; v < from.height_; ++v) {
    for (int u = 0; u < from.width_; ++u) {
      const int tx = x + u, ty = y + v;
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
      const Pixel &s = from.pixels_[static_cast<size_t>(v) * from.width_ + u];
      Pixel &d = pixels_[static_cast<size_t>(ty) * width_ + tx];
      const float keep = 1 - s.a;
      d = {s.r + d.r * keep, s.g + d.g * keep, s.b + d.b * keep, s.a + d.a * keep};
    }
  }
}

// Coordinates and seed are each multiplied by a constant and xored, then mixed by shifts and a
// multiply; unsigned arithmetic wraps by definition, so results match across machines. The low 24
// bits over 2^24 give a value in [0, 1).
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               static_cast<uint32_t>(seed) * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}
