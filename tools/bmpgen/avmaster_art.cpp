// avmaster_art.cpp - the avionics master plate and its lit push button.
#include "art.h"
#include "font.h"
#include "parts.h"
#include "quantise.h"

namespace {

constexpr int kPlateWidth = 53, kPlateHeight = 81;
// Where the gauge places the 28 x 28 button on the plate.
constexpr int kButtonX = 11, kButtonY = 35, kButtonSize = 28;

IndexedImage DrawButton(Colour lamp) {
  Canvas canvas(kButtonSize, kButtonSize, Colour{0, 0, 0});
  const float s = kButtonSize;
  // Dark bezel of the push button, slightly raised.
  canvas.Fill(Rect(0, 0, s, s), Grey(28));
  DrawBevel(canvas, Rect(0, 0, s, s), 1.5f, Grey(92), Grey(12), true);
  DrawBevel(canvas, Rect(2, 2, s - 2, s - 2), 1, Grey(10), Grey(58), true);
  canvas.Fill(Rect(3, 3, s - 3, s - 3), Colour{0, 0, 0});
  // The lamp: a fine dot matrix behind the lens, brightest in the middle.
  for (int y = 4; y <= 23; y += 2) {
    for (int x = 4; x <= 23; x += 2) {
      const float dx = (x + 0.5f - s / 2) / 11, dy = (y + 0.5f - s / 2) / 11;
      const float glow = 1.f - 0.28f * (dx * dx + dy * dy) + 0.06f * (Hash(x, y, 7) - 0.5f);
      canvas.Set(x, y, Scale(lamp, glow));
      // A faint halo on the right and below, the way lit dots bleed.
      canvas.Blend(x + 1, y, Scale(lamp, glow * 0.35f), 0.5f);
      canvas.Blend(x, y + 1, Scale(lamp, glow * 0.35f), 0.5f);
    }
  }
  return Quantise(canvas, BlackUse::Opaque);
}

}  // namespace

IndexedImage DrawAvionicsMasterPlate() {
  Canvas canvas(kPlateWidth, kPlateHeight, Colour{0, 0, 0});
  const Shape plate = RoundRect(0, 0, kPlateWidth, kPlateHeight, 5);
  PaintCrinkle(canvas, plate, Grey(40), 14, 11);
  // Light grey rim, brighter where the light falls.
  DrawBevel(canvas, plate, 1.6f, Grey(215), Grey(120), true);
  DrawBevel(canvas, Grow(plate, -1.6f), 0.8f, Grey(18), Grey(70), true);

  const Font font("LiberationSansNarrow-Bold.ttf");
  const Colour white = Grey(245);
  font.DrawCentred(canvas, "MASTER", kPlateWidth / 2.f, 9.5f, 9.5f, white, 0.5f);
  font.DrawCentred(canvas, "AVIONICS", kPlateWidth / 2.f, 20.5f, 9.5f, white, 0.5f);

  // The square recess the button sits in: sunk into the plate, black at
  // the bottom so the button's own black matches it.
  const Shape recess = RoundRect(kButtonX - 3, kButtonY - 3, kButtonX + kButtonSize + 3, kButtonY + kButtonSize + 3, 2);
  canvas.Fill(recess, Grey(6));
  DrawBevel(canvas, recess, 1.5f, Grey(110), Grey(4), false);
  canvas.Fill(Rect(kButtonX, kButtonY, kButtonX + kButtonSize, kButtonY + kButtonSize), Colour{0, 0, 0});

  DrawScrew(canvas, 8, 73.5f, 3.5f, 30);
  DrawScrew(canvas, kPlateWidth - 8, 73.5f, 3.5f, 120);
  return Quantise(canvas, BlackUse::Opaque);
}

IndexedImage DrawAvionicsMasterButtonGreen() { return DrawButton(Colour{70, 255, 80}); }

IndexedImage DrawAvionicsMasterButtonYellow() { return DrawButton(Colour{255, 214, 40}); }

// Avionics master plate and the lit button faces.
extern const ArtJob avmasterArt[] = {
    {"avmaster/res/plate.bmp", 4096, 53, 81, DrawAvionicsMasterPlate},
    {"avmaster/res/button_green.bmp", 8192, 28, 28, DrawAvionicsMasterButtonGreen},
    {"avmaster/res/button_yellow.bmp", 8195, 28, 28, DrawAvionicsMasterButtonYellow},
    {nullptr, 0, 0, 0, nullptr},
};
