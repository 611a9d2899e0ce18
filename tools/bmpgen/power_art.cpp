// power_art.cpp - the engine-3 power panel: three annunciator lights over a
// rocker switch like the starter's and the pump's. The face shows every
// light dark and the rocker at OFF; the images laid over it are cut from the
// same painting with one light lit, or with the rocker pressed to ON, so
// they meet the face without a seam.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "font.h"
#include "parts.h"
#include "quantise.h"
#include "rocker.h"

namespace {

constexpr int kSize = 120;

// Each lens where the gauge places its light image, and what it says.
struct Lens {
  int x, y;
  const char *legend;
  Colour lamp;
};
constexpr int kLensWidth = 34, kLensHeight = 20;
const Lens kLenses[] = {
    {5, 8, "START", Colour{255, 176, 40}},
    {43, 8, "PUMP OK", Colour{90, 235, 110}},
    {81, 8, "PUMP", Colour{255, 176, 40}},
};

// The rocker, smaller than the starter's but of the same make, and the box
// of its image that the gauge places over the face (the well and a pixel
// more).
constexpr RockerGeometry kRocker = {44, 76, 42, 110, 58, 75, 9, 11};
constexpr int kSwitchX = 40, kSwitchY = 38, kSwitchWidth = 40, kSwitchHeight = 76;

void PaintLens(Canvas &canvas, const Font &font, const Lens &lens, bool lit) {
  const float x0 = lens.x, y0 = lens.y, x1 = x0 + kLensWidth, y1 = y0 + kLensHeight;
  const Shape bezel = RoundRect(x0 - 2.5f, y0 - 2.5f, x1 + 2.5f, y1 + 2.5f, 3);
  canvas.Fill(bezel, Grey(14));
  DrawBevel(canvas, bezel, 1.5f, Grey(140), Grey(10), false);
  // Smoked glass; a lit lamp behind it tints the whole lens, brightest in
  // the middle, and makes the legend glow.
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  canvas.Fill(Rect(x0, y0, x1, y1), [=](float x, float y) {
    const float dx = (x - cx) / kLensWidth, dy = (y - cy) / kLensHeight;
    const float glow = lit ? 0.30f * std::max(0.f, 1.f - 1.6f * (dx * dx + dy * dy)) : 0.f;
    return Mix(Grey(12 + 6 * (y1 - y) / kLensHeight), lens.lamp, glow);
  });
  // The glass's upper edge catches the panel light.
  canvas.Fill(Rect(x0, y0, x1, y0 + 1), Grey(90), 0.35f);

  const float size = std::min(9.f, 9.f * (kLensWidth - 4) / font.Width(lens.legend, 9, 0.3f));
  const Colour legend = lit ? Mix(lens.lamp, Grey(255), 0.25f) : Mix(Grey(30), lens.lamp, 0.22f);
  font.DrawCentred(canvas, lens.legend, cx, cy, size, legend, 0.3f);
}

Canvas PaintPanel(int litLens, bool switchOn) {
  Canvas canvas(kSize, kSize, Colour{0, 0, 0});
  const Shape plate = RoundRect(0, 0, kSize, kSize, 4);
  PaintCrinkle(canvas, plate, Grey(58), 12, 43);
  DrawBevel(canvas, plate, 1.6f, Grey(185), Grey(28), true);

  const Font font("LiberationSansNarrow-Bold.ttf");
  for (int i = 0; i < 3; ++i) PaintLens(canvas, font, kLenses[i], i == litLens);

  DrawRocker(canvas, kRocker, "ON", switchOn);
  const Colour legend = Grey(236);
  const float mid = (kRocker.y0 + kRocker.y1) / 2;
  font.DrawCentred(canvas, "ENG 3", (kRocker.x0 - 2.5f) / 2, mid, 10, legend, 0.4f);
  font.DrawCentred(canvas, "POWER", (kRocker.x1 + 2.5f + kSize) / 2, mid, 10, legend, 0.4f);
  return canvas;
}

Canvas Cut(const Canvas &from, int x, int y, int width, int height) {
  Canvas part(width, height);
  part.Draw(from, -x, -y);
  return part;
}

IndexedImage DrawLit(int n) {
  const Lens &lens = kLenses[n];
  return Quantise(Cut(PaintPanel(n, false), lens.x, lens.y, kLensWidth, kLensHeight), BlackUse::Transparent);
}

}  // namespace

IndexedImage DrawPowerFace() { return Quantise(PaintPanel(-1, false), BlackUse::Opaque); }

// Laid over the face: they keep black out of their pictures so that nothing
// of the face shows through.
IndexedImage DrawPowerSwitchOn() {
  return Quantise(Cut(PaintPanel(-1, true), kSwitchX, kSwitchY, kSwitchWidth, kSwitchHeight), BlackUse::Transparent);
}
IndexedImage DrawPowerStartLit() { return DrawLit(0); }
IndexedImage DrawPowerPumpOkLit() { return DrawLit(1); }
IndexedImage DrawPowerPumpLit() { return DrawLit(2); }

// Engine-3 power panel: the face with every light dark and the switch at
// OFF, the switch at ON, and each light lit.
extern const ArtJob powerArt[] = {
    {"power/res/face.bmp", 4096, 120, 120, DrawPowerFace},
    {"power/res/switch_on.bmp", 8192, 40, 76, DrawPowerSwitchOn},
    {"power/res/start_lit.bmp", 8194, 34, 20, DrawPowerStartLit},
    {"power/res/pump_ok_lit.bmp", 8196, 34, 20, DrawPowerPumpOkLit},
    {"power/res/pump_lit.bmp", 8198, 34, 20, DrawPowerPumpLit},
    {nullptr, 0, 0, 0, nullptr},
};
