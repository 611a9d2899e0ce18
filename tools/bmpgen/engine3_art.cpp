// engine3_art.cpp - the engine-3 starter and fuel pump rocker switches, at
// OFF (the gauge's face) and pressed (the image laid over the whole face).
#include <algorithm>

#include "art.h"
#include "font.h"
#include "parts.h"
#include "quantise.h"

namespace {

constexpr int kWidth = 56, kHeight = 94;
// The paddle inside its well, and where its segments meet: a blank top,
// the upper legend, and the large OFF segment below the hinge.
constexpr float kPaddleX0 = 10, kPaddleX1 = 46, kPaddleY0 = 7, kPaddleY1 = 87;
constexpr float kTopSegmentEnd = 26, kHinge = 46;

// Brightness of the paddle's surface at height y. The half that is out
// toward the pilot tilts: the upper half faces the light from above and is
// brighter toward its end, the lower half faces down and darkens toward
// its end. The pressed-in half lies flat.
float PaddleShade(float y, bool upperPressed) {
  const float flat = 48;
  if (!upperPressed) {
    if (y < kHinge) return flat + 14 + 56 * (kHinge - y) / (kHinge - kPaddleY0);
    return flat;
  }
  if (y < kHinge) return flat - 6;
  return flat + 14 - 40 * (y - kHinge) / (kPaddleY1 - kHinge);
}

Canvas PaintRocker(const char* upperLegend, bool upperPressed) {
  Canvas canvas(kWidth, kHeight, Colour{0, 0, 0});
  const Shape plate = RoundRect(0, 0, kWidth, kHeight, 4);
  PaintCrinkle(canvas, plate, Grey(58), 12, 41);
  DrawBevel(canvas, plate, 1.6f, Grey(185), Grey(28), true);

  const Shape well = RoundRect(kPaddleX0 - 2.5f, kPaddleY0 - 2.5f, kPaddleX1 + 2.5f, kPaddleY1 + 2.5f, 3.5f);
  canvas.Fill(well, Grey(6));
  DrawBevel(canvas, well, 1.5f, Grey(140), Grey(10), false);

  const Shape paddle = RoundRect(kPaddleX0, kPaddleY0, kPaddleX1, kPaddleY1, 2.5f);
  canvas.Fill(paddle, [=](float x, float y) {
    // A slight roll-off at the sides shows the paddle is a moulded part.
    const float side = std::min(x - kPaddleX0, kPaddleX1 - x);
    const float edge = side < 2.5f ? 0.8f + 0.08f * side : 1.f;
    return Grey(PaddleShade(y, upperPressed) * edge);
  });

  // The end that stands out catches the light along its rim; the end that
  // is pressed in lies in the shadow of the well's lip.
  if (upperPressed) {
    canvas.Fill(Rect(kPaddleX0, kPaddleY0, kPaddleX1, kPaddleY0 + 4), Gradient(0, kPaddleY0, Grey(0), 0, kPaddleY0 + 4, Grey(0)), 0.55f);
    canvas.Fill(Rect(kPaddleX0 + 1, kHinge - 0.5f, kPaddleX1 - 1, kHinge + 1), Grey(150), 0.8f);  // ridge
    canvas.Fill(Rect(kPaddleX0 + 1, kPaddleY1 - 1.5f, kPaddleX1 - 1, kPaddleY1), Grey(12), 0.8f);
  } else {
    canvas.Fill(Rect(kPaddleX0 + 1, kPaddleY0, kPaddleX1 - 1, kPaddleY0 + 1.2f), Grey(175), 0.9f);
    canvas.Fill(Rect(kPaddleX0, kHinge - 1, kPaddleX1, kHinge + 0.5f), Grey(14), 0.9f);  // valley
    canvas.Fill(Rect(kPaddleX0, kPaddleY1 - 4, kPaddleX1, kPaddleY1), Gradient(0, kPaddleY1, Grey(0), 0, kPaddleY1 - 4, Grey(0)), 0.45f);
  }
  // Groove between the blank top and the legend segment.
  canvas.Fill(Rect(kPaddleX0 + 1, kTopSegmentEnd - 0.5f, kPaddleX1 - 1, kTopSegmentEnd + 0.5f), Grey(14), 0.9f);
  canvas.Fill(Rect(kPaddleX0 + 1, kTopSegmentEnd + 0.5f, kPaddleX1 - 1, kTopSegmentEnd + 1.3f), Grey(130), 0.5f);

  const Font font("LiberationSansNarrow-Bold.ttf");
  const Colour legend = Grey(236);
  const float cx = (kPaddleX0 + kPaddleX1) / 2;
  font.DrawCentred(canvas, upperLegend, cx, (kTopSegmentEnd + kHinge) / 2, 10.5f, legend, 0.4f);
  font.DrawCentred(canvas, "OFF", cx, (kHinge + kPaddleY1) / 2, 13, legend, 0.8f);
  return canvas;
}

}  // namespace

IndexedImage DrawStarterOff() { return Quantise(PaintRocker("START", false), BlackUse::Opaque); }

// Laid over the whole face while the switch is held at START: it keeps
// black out of its picture so that no part of the face shows through.
IndexedImage DrawStarterPressed() { return Quantise(PaintRocker("START", true), BlackUse::Transparent); }

IndexedImage DrawPumpOff() { return Quantise(PaintRocker("ON", false), BlackUse::Opaque); }

IndexedImage DrawPumpOn() { return Quantise(PaintRocker("ON", true), BlackUse::Transparent); }
