// rocker.h - the moulded rocker switch of the engine-3 panel, painted at any
// size: its dark well, the paddle with a blank top, the upper legend, the
// hinge and the large OFF segment. The starter, the fuel pump and the power
// switch share it, so the three look like one family.
#pragma once

#include "canvas.h"

// Where the paddle lies on the canvas and where its segments meet.
struct RockerGeometry {
  float x0, x1, y0, y1;   // the paddle; its well is 2.5 pixels wider all round
  float topSegmentEnd;    // groove between the blank top and the upper legend
  float hinge;            // between the upper legend and OFF
  float upperLegendSize;  // em sizes in pixels
  float offLegendSize;
};

// Paints the well and the paddle over whatever the canvas holds. With
// `upperPressed` the upper legend's half is pressed in (START, ON); else the
// OFF half is.
void DrawRocker(Canvas &canvas, const RockerGeometry &rocker, const char *upperLegend, bool upperPressed);
