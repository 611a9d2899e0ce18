// navadf_art.cpp - the NAV/ADF radio face and the pulled ident knob. Every
// control is painted under the mouse rectangle the gauge gives it.
#include "art.h"
#include "font.h"
#include "parts.h"
#include "quantise.h"

namespace {

constexpr int kFaceWidth = 501, kFaceHeight = 154;
constexpr int kIdentWidth = 61, kIdentHeight = 35;
// Where the gauge draws the pulled ident knob over the face; the face shows
// the same panel there with the knob pushed in, so either picture fits.
constexpr int kAdfIdentX = 105, kAdfIdentY = 111, kNavIdentX = 294, kNavIdentY = 110;
// The ident knob's centre inside that panel: under both ident click areas.
constexpr float kIdentKnobX = 13.5f, kIdentKnobY = 17.5f;

const Colour kPlate = Grey(46);
const Colour kLegend = Grey(228);
const Colour kLampGreen = {90, 255, 110};

// The small panel around an ident knob, pushed in or pulled out, with the
// IDENT lamp beside it lit while the knob is out.
Canvas PaintIdentPanel(bool pulled) {
  Canvas panel(kIdentWidth, kIdentHeight, kPlate);
  const Shape frame = RoundRect(0, 0, kIdentWidth, kIdentHeight, 4);
  panel.Fill(frame, Gradient(0, 0, Grey(40), 0, kIdentHeight, Grey(30)));
  DrawBevel(panel, frame, 1.2f, Grey(18), Grey(96), false);

  const float kx = kIdentKnobX, ky = kIdentKnobY;
  panel.Fill(Circle(kx, ky, 11.5f), Grey(12));  // the hole the knob sits in
  if (pulled) {
    // Out toward the pilot: it throws a longer shadow, and the side of its
    // skirt shows below and to the right of the face.
    DrawShadow(panel, Circle(kx + 2.5f, ky + 2.5f, 10.5f), 1.5f, 3, 0.9f);
    for (float t = 0; t <= 1; t += 0.1f)
      panel.Fill(Circle(kx + 2.5f - 3.5f * t, ky + 2.5f - 3.5f * t, 10.5f), Mix(Grey(40), Grey(120), t * t));
    DrawKnob(panel, kx - 1, ky - 1, 10.5f, 6.5f, 18, Grey(215));
  } else {
    DrawKnob(panel, kx, ky, 10, 6, 16, Grey(170));
  }

  const Shape lamp = RoundRect(29, 9.5f, 58, 25.5f, 2);
  panel.Fill(lamp, Grey(8));
  DrawBevel(panel, Grow(lamp, 1), 1, Grey(20), Grey(110), false);
  const Font font("LiberationSansNarrow-Bold.ttf");
  if (pulled) {
    panel.Fill(Grow(lamp, -1), Colour{10, 40, 14});
    font.DrawCentred(panel, "IDENT", 43.5f, 17.5f, 10, Scale(kLampGreen, 0.5f), 0.3f, 0.9f);  // glow
    font.DrawCentred(panel, "IDENT", 43.5f, 17.5f, 10, kLampGreen, 0.3f);
  } else {
    font.DrawCentred(panel, "IDENT", 43.5f, 17.5f, 10, Grey(62), 0.3f);
  }
  return panel;
}

// A pair of frequency windows in one bezel; boxes are 100 x 40 at y 12.
void DrawWindowPair(Canvas &face, float leftX, float rightX) {
  const Shape bezel = RoundRect(leftX - 5, 7, rightX + 105, 57, 4);
  face.Fill(bezel, Grey(30));
  DrawBevel(face, bezel, 1.6f, Grey(12), Grey(105), false);
  for (const float x : {leftX, rightX}) {
    const Shape window = Rect(x - 1, 11, x + 101, 53);
    face.Fill(window, Grey(4));
    DrawBevel(face, window, 1, Grey(0), Grey(64), false);
    face.Fill(Rect(x, 12, x + 100, 52), Colour{0, 0, 0});
    // Faint glass reflection across the top of the window.
    face.Fill(Rect(x, 12, x + 100, 17), Gradient(0, 12, Colour{34, 36, 42}, 0, 17, Colour{0, 0, 0}));
  }
}

// Transfer (flip-flop) button: a raised key with a double-headed arrow.
void DrawTransferButton(Canvas &face, float cx, float cy) {
  const Shape key = RoundRect(cx - 12, cy - 10, cx + 12, cy + 10, 2.5f);
  DrawShadow(face, key, 1.5f, 2, 0.8f);
  face.Fill(key, Gradient(0, cy - 10, Grey(86), 0, cy + 10, Grey(52)));
  DrawBevel(face, key, 1.4f, Grey(150), Grey(24), true);
  const Colour arrow = Grey(235);
  face.Fill(Bar(cx - 5, cy, cx + 5, cy, 1.8f), arrow);
  face.Fill(Polygon({{cx - 8.5f, cy}, {cx - 4, cy - 4}, {cx - 4, cy + 4}}), arrow);
  face.Fill(Polygon({{cx + 8.5f, cy}, {cx + 4, cy - 4}, {cx + 4, cy + 4}}), arrow);
}

// A concentric tuning knob: large outer ring, small inner knob, with the
// decrease (left) and increase (right) halves marked beside it.
void DrawTuningKnob(Canvas &face, const Font &font, float cx, float cy, const char *unit) {
  face.Fill(Circle(cx, cy, 20.5f), Grey(16));
  DrawKnob(face, cx, cy, 19, 13, 30, Grey(135));
  DrawKnob(face, cx, cy, 11, 6.5f, 18, Grey(200));
  face.Fill(Bar(cx - 31, cy, cx - 25, cy, 1.6f), kLegend);
  face.Fill(Bar(cx + 25, cy, cx + 31, cy, 1.6f), kLegend);
  face.Fill(Bar(cx + 28, cy - 3, cx + 28, cy + 3, 1.6f), kLegend);
  font.DrawCentred(face, unit, cx, cy + 30, 10, kLegend, 0.4f);
}

}  // namespace

IndexedImage DrawRadioFace() {
  Canvas face(kFaceWidth, kFaceHeight, Colour{0, 0, 0});
  const Shape plate = RoundRect(0, 0, kFaceWidth, kFaceHeight, 6);
  PaintCrinkle(face, plate, kPlate, 12, 31);
  DrawBevel(face, plate, 2, Grey(175), Grey(20), true);
  // Groove between the ADF half and the NAV half.
  face.Fill(Rect(249, 6, 250, 148), Grey(20));
  face.Fill(Rect(250, 6, 251, 148), Grey(88));

  DrawWindowPair(face, 10, 130);   // ADF active, standby
  DrawWindowPair(face, 270, 380);  // NAV active, standby

  const Font narrow("LiberationSansNarrow-Bold.ttf");
  const Font bold("LiberationSans-Bold.ttf");
  for (const float x : {60.f, 320.f}) narrow.DrawCentred(face, "USE", x, 64, 10, kLegend, 0.8f);
  for (const float x : {180.f, 430.f}) narrow.DrawCentred(face, "STBY", x, 64, 10, kLegend, 0.8f);

  bold.DrawCentred(face, "ADF", 50, 96, 20, kLegend, 1);
  bold.DrawCentred(face, "NAV", 298, 86, 20, kLegend, 1);

  DrawTransferButton(face, 110, 92);  // ADF, under its area 95, 75, 30 x 45
  DrawTransferButton(face, 360, 82);  // NAV, under its area 345, 60, 30 x 45
  DrawTuningKnob(face, narrow, 185.5f, 107.5f, "kHz");
  DrawTuningKnob(face, narrow, 435.5f, 107.5f, "MHz");

  const Canvas identPanel = PaintIdentPanel(false);
  face.Draw(identPanel, kAdfIdentX, kAdfIdentY);
  face.Draw(identPanel, kNavIdentX, kNavIdentY);

  DrawScrew(face, 11, 142, 4, 35);
  DrawScrew(face, kFaceWidth - 11, 142, 4, 150);
  return Quantise(face, BlackUse::Opaque);
}

IndexedImage DrawRadioIdentPulled() { return Quantise(PaintIdentPanel(true), BlackUse::Transparent); }

// Radio face and the pulled ident knob.
extern const ArtJob navadfArt[] = {
    {"navadf/res/face.bmp", 4096, 501, 154, DrawRadioFace},
    {"navadf/res/ident_pulled.bmp", 8192, 61, 35, DrawRadioIdentPulled},
    {nullptr, 0, 0, 0, nullptr},
};
