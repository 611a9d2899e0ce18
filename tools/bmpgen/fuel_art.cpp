// fuel_art.cpp - the fuel quantity dial, its reduced copy and the MAIN and
// AUX needles. The marks sit on the points of the gauge's scale tables, so
// a needle that the host turns toward a point lies along its mark.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "art.h"
#include "font.h"
#include "parts.h"
#include "quantise.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kDialSize = 302, kSmallDialSize = 129;
// The gauge draws the dial at (9, 0): a scale point (x, y) is dial pixel
// (x - 9, y).
constexpr int kDialX = 9;

struct ScalePoint {
  int x, y;
};
// The gauge's mainScale and auxScale points, in gauge coordinates.
constexpr ScalePoint kMainScale[6] = {{90, 76}, {117, 100}, {131, 135}, {131, 169}, {117, 200}, {90, 221}};
constexpr ScalePoint kAuxScale[6] = {{183, 165}, {167, 181}, {162, 200}, {163, 220}, {173, 239}, {193, 248}};
constexpr ScalePoint kMainPivot = {60, 151}, kAuxPivot = {203, 203};

// Dial-bitmap coordinates of a gauge pixel's centre.
Point OnDial(ScalePoint p) { return {p.x - kDialX + 0.5f, p.y + 0.5f}; }

struct Polar {
  float angle, radius;
};

Polar AboutPivot(Point pivot, Point p) {
  return {std::atan2(p.y - pivot.y, p.x - pivot.x), std::hypot(p.x - pivot.x, p.y - pivot.y)};
}

Point FromPolar(Point pivot, float angle, float radius) {
  return {pivot.x + std::cos(angle) * radius, pivot.y + std::sin(angle) * radius};
}

// A radial mark about `pivot` from `inner` to `outer` pixels out.
void DrawMark(Canvas &canvas, Point pivot, float angle, float inner, float outer, float width, Colour c) {
  const Point a = FromPolar(pivot, angle, inner), b = FromPolar(pivot, angle, outer);
  canvas.Fill(Bar(a.x, a.y, b.x, b.y, width), c);
}

const Colour kMarkWhite = Grey(242);
const Colour kMarkRed = {232, 38, 28};

// The MAIN scale: long marks centred on the six points, four short marks
// between each pair at angles and radii interpolated about the pivot (the
// host turns the needle the same way between points).
void DrawMainScale(Canvas &canvas, const Font &numbers) {
  const Point pivot = OnDial(kMainPivot);
  // A thin line along the marks' inner ends, in short steps between the
  // points since their distance from the pivot changes along the scale.
  for (int i = 0; i < 5; ++i) {
    const Polar p = AboutPivot(pivot, OnDial(kMainScale[i])), q = AboutPivot(pivot, OnDial(kMainScale[i + 1]));
    for (int k = 0; k < 10; ++k) {
      const float t0 = k / 10.f, t1 = (k + 1) / 10.f;
      const Point a =
          FromPolar(pivot, p.angle + (q.angle - p.angle) * t0, p.radius + (q.radius - p.radius) * t0 - 7.5f);
      const Point b =
          FromPolar(pivot, p.angle + (q.angle - p.angle) * t1, p.radius + (q.radius - p.radius) * t1 - 7.5f);
      canvas.Fill(Capsule(a.x, a.y, b.x, b.y, 1.3f), i == 0 ? kMarkRed : kMarkWhite);
    }
  }
  for (int i = 0; i < 6; ++i) {
    const Polar p = AboutPivot(pivot, OnDial(kMainScale[i]));
    DrawMark(canvas, pivot, p.angle, p.radius - 8, p.radius + 8, 3.2f, kMarkWhite);
    if (i > 0) {
      const Point at = FromPolar(pivot, p.angle, p.radius + 19);
      numbers.DrawCentred(canvas, std::to_string(i * 5), at.x, at.y, 17, kMarkWhite);
    }
    if (i == 5) break;
    const Polar q = AboutPivot(pivot, OnDial(kMainScale[i + 1]));
    for (int k = 1; k < 5; ++k) {
      const float t = k / 5.f;
      const float angle = p.angle + (q.angle - p.angle) * t, radius = p.radius + (q.radius - p.radius) * t;
      // The low-fuel stretch just above empty is red.
      DrawMark(canvas, pivot, angle, radius - 8, radius + 0.5f, 2.2f, i == 0 ? kMarkRed : kMarkWhite);
    }
  }
}

// The AUX scale: six marks reaching in from the points toward the pivot, so
// the short AUX needle meets each mark's inner end. The AUX readout's text
// lies over the top of the scale, around the "0" point: there the mark is
// only a dot on the point, the "0" sits inside the arc and the
// "AUX" name to the right of the pivot, where no reading's text reaches.
void DrawAuxScale(Canvas &canvas, const Font &numbers, const Font &words) {
  const Point pivot = OnDial(kAuxPivot);
  const float first = AboutPivot(pivot, OnDial(kAuxScale[0])).angle;
  const float last = AboutPivot(pivot, OnDial(kAuxScale[5])).angle - 2 * kPi;  // the scale runs through 180 degrees
  for (int k = 0; k < 24; ++k) {
    const Point a = FromPolar(pivot, first + (last - first) * k / 24, 27.5f);
    const Point b = FromPolar(pivot, first + (last - first) * (k + 1) / 24, 27.5f);
    canvas.Fill(Capsule(a.x, a.y, b.x, b.y, 1.3f), kMarkWhite);
  }
  // The boss the AUX needle turns on.
  canvas.Fill(Circle(pivot.x, pivot.y, 6), Grey(40));
  DrawBevel(canvas, Circle(pivot.x, pivot.y, 6), 1.2f, Grey(120), Grey(15), true);
  for (int i = 0; i < 6; ++i) {
    const Polar p = AboutPivot(pivot, OnDial(kAuxScale[i]));
    const bool numbered = i == 0 || i == 5;
    if (i == 0) {
      // The point lies in the bowl of the readout's first digit: a dot.
      const Point point = OnDial(kAuxScale[0]);
      canvas.Fill(Circle(point.x, point.y, 2.2f), kMarkWhite);
    } else {
      DrawMark(canvas, pivot, p.angle, 27, p.radius + 1, numbered ? 3.f : 2.2f, kMarkWhite);
    }
    if (i == 0) {
      const Point at = FromPolar(pivot, p.angle, 17);
      numbers.DrawCentred(canvas, "0", at.x, at.y, 13, kMarkWhite);
      words.Draw(canvas, "AUX", pivot.x + 12, std::round(pivot.y + 14 + words.CapHeight(12) / 2), 12, kMarkWhite);
    } else if (i == 5) {
      const Point at = FromPolar(pivot, p.angle, p.radius + 10);
      numbers.DrawCentred(canvas, "5", at.x, at.y, 15, kMarkWhite);
    }
  }
}

Canvas PaintDial() {
  Canvas canvas(kDialSize, kDialSize, Colour{0, 0, 0});
  const float c = kDialSize / 2.f;

  // Square housing with rounded corners, then the round bezel and face.
  const Shape housing = RoundRect(0, 0, kDialSize, kDialSize, 14);
  PaintCrinkle(canvas, housing, Grey(38), 12, 21);
  DrawBevel(canvas, housing, 2, Grey(150), Grey(14), true);
  for (const Point s : {Point{17, 17}, Point{kDialSize - 17.f, 17}, Point{17, kDialSize - 17.f},
                        Point{kDialSize - 17.f, kDialSize - 17.f}})
    DrawScrew(canvas, s.x, s.y, 8, s.x < c ? 40 : 125);

  DrawShadow(canvas, Circle(c, c, 148), 2, 4, 0.7f);
  canvas.Fill(Circle(c, c, 148), [=](float x, float y) {
    // Turned metal: a broad sheen toward the upper left.
    const float t = ((x - c) + (y - c)) / (148 * 1.41421356f);
    return Mix(Grey(150), Grey(32), std::clamp(0.5f + t * 0.75f, 0.f, 1.f));
  });
  DrawBevel(canvas, Circle(c, c, 141), 3, Grey(20), Grey(120), true);
  canvas.Fill(Circle(c, c, 137.5f), Colour{0, 0, 0});

  const Font bold("LiberationSans-Bold.ttf");
  const Font regular("LiberationSans-Regular.ttf");
  bold.DrawCentred(canvas, "FUEL", c, 34, 19, kMarkWhite, 1);
  regular.DrawCentred(canvas, "Px1000", c, 52, 12, Grey(220), 0.5f);
  bold.DrawCentred(canvas, "MAIN", 44, 114, 12, kMarkWhite, 0.5f);

  DrawMainScale(canvas, bold);
  DrawAuxScale(canvas, bold, bold);
  return canvas;
}

// Stops the generator if a scale point of the gauge is not on a mark.
void CheckMarksOnPoints(const Canvas &dial) {
  for (const auto *table : {kMainScale, kAuxScale}) {
    for (int i = 0; i < 6; ++i) {
      const int x = table[i].x - kDialX, y = table[i].y;
      const Colour p = dial.Over(x, y);
      if (p.r + p.g + p.b < 3 * 160) {
        std::fprintf(stderr, "bmpgen: fuel dial has no mark at scale point (%d, %d)\n", table[i].x, y);
        std::exit(1);
      }
    }
  }
}

// Stops the generator if a needle's tip or pivot strays from where the
// gauge's declaration expects it.
void CheckNeedle(const IndexedImage &needle, int pivotX, int pivotY, int tipX, const char *name) {
  int lastColumn = -1;
  for (int y = 0; y < needle.height; ++y)
    for (int x = 0; x < needle.width; ++x)
      if (needle.indices[static_cast<size_t>(y) * needle.width + x] != 0) lastColumn = std::max(lastColumn, x);
  const bool pivotCovered = needle.indices[static_cast<size_t>(pivotY) * needle.width + pivotX] != 0;
  const bool tipOnRow = needle.indices[static_cast<size_t>(pivotY) * needle.width + tipX] != 0;
  if (lastColumn != tipX || !pivotCovered || !tipOnRow) {
    std::fprintf(stderr, "bmpgen: %s needle tip at column %d (want %d), pivot %s\n", name, lastColumn, tipX,
                 pivotCovered ? "covered" : "bare");
    std::exit(1);
  }
}

}  // namespace

IndexedImage DrawFuelDial() {
  const Canvas dial = PaintDial();
  CheckMarksOnPoints(dial);
  return Quantise(dial, BlackUse::Opaque);
}

IndexedImage DrawFuelDialSmall() {
  return Quantise(PaintDial().Resized(kSmallDialSize, kSmallDialSize), BlackUse::Opaque);
}

IndexedImage DrawFuelMainNeedle() {
  // Pivot (20, 12), tip at x 95; the bitmap is 112 x 25 and points along +x.
  Canvas canvas(112, 25);
  const float y = 12.5f, px = 20.5f;
  const Colour light = {242, 240, 228};
  canvas.Fill(Capsule(7, y, px, y, 5), Grey(175));  // counterweight tail
  canvas.Fill(Bar(px, y, 62, y, 3), light);
  canvas.Fill(
      Polygon(
          {{60, y - 1.5f}, {66, y - 3.5f}, {85, y - 3.5f}, {96.2f, y}, {85, y + 3.5f}, {66, y + 3.5f}, {60, y + 1.5f}}),
      light);
  // Hub: a dark turned boss with a bright cap over the pivot.
  canvas.Fill(Circle(px, y, 8), [=](float x, float yy) {
    const float t = ((x - px) + (yy - y)) / 11.3f;
    return Mix(Grey(150), Grey(48), std::clamp(0.5f + t, 0.f, 1.f));
  });
  DrawBevel(canvas, Circle(px, y, 8), 1.2f, Grey(190), Grey(30), true);
  canvas.Fill(Circle(px, y, 3.6f), Grey(222));
  const IndexedImage needle = Quantise(canvas, BlackUse::Transparent);
  CheckNeedle(needle, 20, 12, 95, "MAIN");
  return needle;
}

IndexedImage DrawFuelAuxNeedle() {
  // Pivot (3, 3), tip at x 27; 33 x 7, pointing along +x.
  Canvas canvas(33, 7);
  const float y = 3.5f, px = 3.5f;
  canvas.Fill(Bar(px, y, 23, y, 1.6f), Grey(250));
  canvas.Fill(Polygon({{20.5f, y - 2.6f}, {28.1f, y}, {20.5f, y + 2.6f}}), Grey(250));
  canvas.Fill(Circle(px, y, 3.2f), Grey(170));
  canvas.Fill(Circle(px, y, 1.5f), Grey(235));
  const IndexedImage needle = Quantise(canvas, BlackUse::Transparent);
  CheckNeedle(needle, 3, 3, 27, "AUX");
  return needle;
}

// Fuel dial, the reduced dial, needles.
extern const ArtJob fuelArt[] = {
    {"fuel/res/dial.bmp", 4096, 302, 302, DrawFuelDial},
    {"fuel/res/dial_small.bmp", 4144, 129, 129, DrawFuelDialSmall},
    {"fuel/res/main_needle.bmp", 8192, 112, 25, DrawFuelMainNeedle},
    {"fuel/res/aux_needle.bmp", 8194, 33, 7, DrawFuelAuxNeedle},
    {nullptr, 0, 0, 0, nullptr},
};
