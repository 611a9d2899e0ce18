// parts.h - pieces that several instruments share: painted metal, bevels,
// screw heads, knobs. Light falls from the upper left throughout.
#pragma once

#include "canvas.h"

// Fills `area` with paint of colour `base` whose fine grain varies each
// pixel by up to +-`grain` (0..255 units), like the crinkle finish of
// instrument panels.
void PaintCrinkle(Canvas &canvas, const Shape &area, Colour base, float grain, int seed);

// A bevelled edge `width` pixels wide just inside `outer`: lit at the upper
// left and shaded at the lower right when `raised`, the other way round when
// sunk into the panel.
void DrawBevel(Canvas &canvas, const Shape &outer, float width, Colour lit, Colour shaded, bool raised);

// A round slotted screw head of radius r, the slot at `slotDegrees`.
void DrawScrew(Canvas &canvas, float cx, float cy, float r, float slotDegrees);

// A soft shadow of `shape` cast down and to the right by `offset` pixels.
void DrawShadow(Canvas &canvas, const Shape &shape, float offset, float softness, float strength);

// A round knob seen from the front: knurled rim (`ridges` grooves) around a
// slightly domed cap of radius `capRadius`.
void DrawKnob(Canvas &canvas, float cx, float cy, float r, float capRadius, int ridges, Colour metal);
