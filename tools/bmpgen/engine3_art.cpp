// engine3_art.cpp - the engine-3 starter and fuel pump rocker switches, at
// OFF (the gauge's face) and pressed (the image laid over the whole face).
#include "art.h"
#include "parts.h"
#include "quantise.h"
#include "rocker.h"

namespace {

constexpr int kWidth = 56, kHeight = 94;
// The paddle inside its well, and where its segments meet: a blank top,
// the upper legend, and the large OFF segment below the hinge.
constexpr RockerGeometry kRocker = {10, 46, 7, 87, 26, 46, 10.5f, 13};

Canvas PaintRocker(const char *upperLegend, bool upperPressed) {
  Canvas canvas(kWidth, kHeight, Colour{0, 0, 0});
  const Shape plate = RoundRect(0, 0, kWidth, kHeight, 4);
  PaintCrinkle(canvas, plate, Grey(58), 12, 41);
  DrawBevel(canvas, plate, 1.6f, Grey(185), Grey(28), true);
  DrawRocker(canvas, kRocker, upperLegend, upperPressed);
  return canvas;
}

}  // namespace

IndexedImage DrawStarterOff() { return Quantise(PaintRocker("START", false), BlackUse::Opaque); }

// Laid over the whole face while the switch is held at START: it keeps
// black out of its picture so that no part of the face shows through.
IndexedImage DrawStarterPressed() { return Quantise(PaintRocker("START", true), BlackUse::Transparent); }

IndexedImage DrawPumpOff() { return Quantise(PaintRocker("ON", false), BlackUse::Opaque); }

IndexedImage DrawPumpOn() { return Quantise(PaintRocker("ON", true), BlackUse::Transparent); }

// The engine-3 rocker switches, at OFF and pressed.
extern const ArtJob engine3Art[] = {
    {"engine3/res/starter_off.bmp", 4096, 56, 94, DrawStarterOff},
    {"engine3/res/starter_pressed.bmp", 8192, 56, 94, DrawStarterPressed},
    {"engine3/res/pump_off.bmp", 4096, 56, 94, DrawPumpOff},
    {"engine3/res/pump_on.bmp", 8192, 56, 94, DrawPumpOn},
    {nullptr, 0, 0, 0, nullptr},
};
