// parts.cpp - shared instrument pieces.
#include "parts.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265f;
}

void PaintCrinkle(Canvas &canvas, const Shape &area, Colour base, float grain, int seed) {
  canvas.Fill(area, [&](float x, float y) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // Two scales of grain: single-pixel speckle over a softer mottle.
    const float fine = Hash(ix, iy, seed) - 0.5f;
    const float coarse = (Hash(ix / 2, iy / 2, seed + 1) + Hash((ix + 1) / 2, (iy + 1) / 2, seed + 1)) * 0.5f - 0.5f;
    const float d = grain * (fine * 1.3f + coarse * 0.7f);
    return Colour{base.r + d, base.g + d, base.b + d};
  });
}

void DrawBevel(Canvas &canvas, const Shape &outer, float width, Colour lit, Colour shaded, bool raised) {
  const Shape ring = Subtract(outer, Grow(outer, -width));
  const Colour from = raised ? lit : shaded, to = raised ? shaded : lit;
  // Shade by which side of the shape's centre a pixel lies, along the
  // light's diagonal, with a steep turn at the middle as on a real chamfer.
  const float cx = (outer.x0 + outer.x1) / 2, cy = (outer.y0 + outer.y1) / 2;
  canvas.Fill(ring, [=](float x, float y) {
    const float dx = x - cx, dy = y - cy;
    const float len = std::max(std::sqrt(dx * dx + dy * dy), 1e-3f);
    const float t = (dx + dy) / (len * 1.41421356f);  // -1 upper left .. 1 lower right
    return Mix(from, to, std::clamp(0.5f + t * 0.9f, 0.f, 1.f));
  });
}

void DrawShadow(Canvas &canvas, const Shape &shape, float offset, float softness, float strength) {
  const Shape moved = Move(shape, offset, offset);
  const Shape area = Grow(moved, softness);
  const int xa = static_cast<int>(area.x0) - 1, xb = static_cast<int>(area.x1) + 1;
  const int ya = static_cast<int>(area.y0) - 1, yb = static_cast<int>(area.y1) + 1;
  for (int y = ya; y <= yb; ++y) {
    for (int x = xa; x <= xb; ++x) {
      const float d = moved.distance(x + 0.5f, y + 0.5f);
      const float k = std::clamp(1 - d / std::max(softness, 0.01f), 0.f, 1.f);
      if (k > 0) canvas.Blend(x, y, Colour{0, 0, 0}, k * k * strength);
    }
  }
}

void DrawScrew(Canvas &canvas, float cx, float cy, float r, float slotDegrees) {
  DrawShadow(canvas, Circle(cx, cy, r), 0.8f, 1.2f, 0.6f);
  // Domed head: bright towards the light, dark at the far rim.
  canvas.Fill(Circle(cx, cy, r), [=](float x, float y) {
    const float dx = (x - cx) / r, dy = (y - cy) / r;
    const float lit = std::clamp(0.55f - 0.45f * (dx + dy) * 0.7071f - 0.25f * (dx * dx + dy * dy), 0.f, 1.f);
    return Mix(Grey(45), Grey(200), lit);
  });
  canvas.Fill(Subtract(Circle(cx, cy, r), Circle(cx, cy, r - std::max(0.8f, r * 0.14f))), Grey(35), 0.6f);
  const float a = slotDegrees * kPi / 180;
  const float ux = std::cos(a) * (r - 0.6f), uy = std::sin(a) * (r - 0.6f);
  const float slot = std::max(1.f, r * 0.26f);
  canvas.Fill(Bar(cx - ux, cy - uy, cx + ux, cy + uy, slot), Grey(18));
  // The slot's lower edge catches the light.
  canvas.Fill(Bar(cx - ux + 0.5f, cy - uy + slot * 0.55f, cx + ux + 0.5f, cy + uy + slot * 0.55f, 0.5f), Grey(150),
              0.7f);
}

void DrawKnob(Canvas &canvas, float cx, float cy, float r, float capRadius, int ridges, Colour metal) {
  DrawShadow(canvas, Circle(cx, cy, r), 1.5f, 2.5f, 0.7f);
  // Knurled skirt: alternating light and dark grooves, lit from upper left.
  canvas.Fill(Circle(cx, cy, r), [=](float x, float y) {
    const float dx = x - cx, dy = y - cy;
    const float angle = std::atan2(dy, dx);
    const float groove = 0.5f + 0.5f * std::cos(angle * ridges);
    const float light = 0.5f - 0.5f * std::sin(angle + kPi / 4);  // 1 toward the upper left
    const float v = 0.35f + 0.45f * light + 0.25f * (groove - 0.5f);
    return Scale(metal, std::clamp(v, 0.1f, 1.2f));
  });
  // Dark gap between skirt and cap.
  canvas.Fill(Circle(cx, cy, capRadius + 0.8f), Scale(metal, 0.15f));
  // Cap: soft dome with a highlight up and to the left.
  canvas.Fill(Circle(cx, cy, capRadius), [=](float x, float y) {
    const float dx = (x - cx) / capRadius, dy = (y - cy) / capRadius;
    const float hx = dx + 0.35f, hy = dy + 0.35f;
    const float highlight = std::exp(-(hx * hx + hy * hy) * 3.f);
    const float v = 0.42f - 0.18f * (dx + dy) * 0.7071f + 0.45f * highlight;
    return Scale(metal, std::clamp(v, 0.1f, 1.25f));
  });
}
