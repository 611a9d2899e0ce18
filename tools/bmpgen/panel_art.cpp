// panel_art.cpp - the demo panel's main window: a plain dark-grey panel face
// for the gauges that panels/demo/panel.cfg places on it.
#include "art.h"
#include "font.h"
#include "parts.h"
#include "quantise.h"

namespace {

// One design unit of the panel file is one pixel here, the gauges' own
// scale. The places below are the panel file's; keep the two together.
constexpr int kWidth = 644, kHeight = 350;
// The engine-3 group: starter at (342, 228) and pump at (418, 228), both
// 56 x 94, and room at (494, 202) for a 120 x 120 power panel to come.
constexpr float kGroupX0 = 332, kGroupY0 = 190, kGroupX1 = 624, kGroupY1 = 332;

}  // namespace

IndexedImage DrawDemoPanel() {
  Canvas canvas(kWidth, kHeight, Colour{0, 0, 0});
  const Shape face = Rect(0, 0, kWidth, kHeight);
  PaintCrinkle(canvas, face, Grey(50), 8, 31);
  // A raised rim all round, as a panel sheet folded at its edge.
  DrawBevel(canvas, face, 3, Grey(92), Grey(22), true);

  // A thin engraved line round the engine-3 switches: dark, with a light
  // edge below and right where the groove catches the light.
  const Shape group = RoundRect(kGroupX0, kGroupY0, kGroupX1, kGroupY1, 6);
  const Shape groove = Subtract(group, Grow(group, -1.2f));
  canvas.Fill(Move(groove, 1, 1), Grey(72));
  canvas.Fill(groove, Grey(26));
  const Font font("LiberationSansNarrow-Bold.ttf");
  // The label sits on the groove's top edge with a gap cut for it.
  const float labelWidth = font.Width("ENGINE 3", 11, 1.2f);
  const float centre = (kGroupX0 + kGroupX1) / 2;
  PaintCrinkle(canvas, Rect(centre - labelWidth / 2 - 5, kGroupY0 - 2, centre + labelWidth / 2 + 5, kGroupY0 + 3),
               Grey(50), 8, 31);
  font.DrawCentred(canvas, "ENGINE 3", centre, kGroupY0, 11, Grey(200), 1.2f);

  DrawScrew(canvas, 10, 10, 4, 20);
  DrawScrew(canvas, kWidth - 10, 10, 4, 75);
  DrawScrew(canvas, 10, kHeight - 10, 4, 140);
  DrawScrew(canvas, kWidth - 10, kHeight - 10, 4, 50);
  return Quantise(canvas, BlackUse::Opaque);
}

// The demo panel's main window, the gauges' own scale. Not a resource: a
// panel file names it, so it has no id.
extern const ArtJob panelArt[] = {
    {"panels/demo/panel.bmp", 0, 644, 350, DrawDemoPanel},
    {nullptr, 0, 0, 0, nullptr},
};
