// rocker.cpp - the engine-3 panel's rocker switch (see rocker.h).
#include "rocker.h"

#include <algorithm>

#include "font.h"
#include "parts.h"

namespace {

// Brightness of the paddle's surface at height y. The half that is out
// toward the pilot tilts: the upper half faces the light from above and is
// brighter toward its end, the lower half faces down and darkens toward
// its end. The pressed-in half lies flat.
float PaddleShade(const RockerGeometry &r, float y, bool upperPressed) {
  const float flat = 48;
  if (!upperPressed) {
    if (y < r.hinge) return flat + 14 + 56 * (r.hinge - y) / (r.hinge - r.y0);
    return flat;
  }
  if (y < r.hinge) return flat - 6;
  return flat + 14 - 40 * (y - r.hinge) / (r.y1 - r.hinge);
}

}  // namespace

void DrawRocker(Canvas &canvas, const RockerGeometry &r, const char *upperLegend, bool upperPressed) {
  const Shape well = RoundRect(r.x0 - 2.5f, r.y0 - 2.5f, r.x1 + 2.5f, r.y1 + 2.5f, 3.5f);
  canvas.Fill(well, Grey(6));
  DrawBevel(canvas, well, 1.5f, Grey(140), Grey(10), false);

  const Shape paddle = RoundRect(r.x0, r.y0, r.x1, r.y1, 2.5f);
  canvas.Fill(paddle, [=](float x, float y) {
    // A slight roll-off at the sides shows the paddle is a moulded part.
    const float side = std::min(x - r.x0, r.x1 - x);
    const float edge = side < 2.5f ? 0.8f + 0.08f * side : 1.f;
    return Grey(PaddleShade(r, y, upperPressed) * edge);
  });

  // The end that stands out catches the light along its rim; the end that
  // is pressed in lies in the shadow of the well's lip.
  if (upperPressed) {
    canvas.Fill(Rect(r.x0, r.y0, r.x1, r.y0 + 4), Gradient(0, r.y0, Grey(0), 0, r.y0 + 4, Grey(0)), 0.55f);
    canvas.Fill(Rect(r.x0 + 1, r.hinge - 0.5f, r.x1 - 1, r.hinge + 1), Grey(150), 0.8f);  // ridge
    canvas.Fill(Rect(r.x0 + 1, r.y1 - 1.5f, r.x1 - 1, r.y1), Grey(12), 0.8f);
  } else {
    canvas.Fill(Rect(r.x0 + 1, r.y0, r.x1 - 1, r.y0 + 1.2f), Grey(175), 0.9f);
    canvas.Fill(Rect(r.x0, r.hinge - 1, r.x1, r.hinge + 0.5f), Grey(14), 0.9f);  // valley
    canvas.Fill(Rect(r.x0, r.y1 - 4, r.x1, r.y1), Gradient(0, r.y1, Grey(0), 0, r.y1 - 4, Grey(0)), 0.45f);
  }
  // Groove between the blank top and the legend segment.
  canvas.Fill(Rect(r.x0 + 1, r.topSegmentEnd - 0.5f, r.x1 - 1, r.topSegmentEnd + 0.5f), Grey(14), 0.9f);
  canvas.Fill(Rect(r.x0 + 1, r.topSegmentEnd + 0.5f, r.x1 - 1, r.topSegmentEnd + 1.3f), Grey(130), 0.5f);

  const Font font("LiberationSansNarrow-Bold.ttf");
  const Colour legend = Grey(236);
  const float cx = (r.x0 + r.x1) / 2;
  font.DrawCentred(canvas, upperLegend, cx, (r.topSegmentEnd + r.hinge) / 2, r.upperLegendSize, legend, 0.4f);
  font.DrawCentred(canvas, "OFF", cx, (r.hinge + r.y1) / 2, r.offLegendSize, legend, 0.8f);
}
