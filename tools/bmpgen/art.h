// art.h - the drawings of each gauge's bitmaps, one function per bitmap.
#pragma once

#include "bmp_writer.h"

// Avionics master plate (53 x 81) and the lit button faces (28 x 28).
IndexedImage DrawAvionicsMasterPlate();
IndexedImage DrawAvionicsMasterButtonGreen();
IndexedImage DrawAvionicsMasterButtonYellow();

// Fuel dial (302 x 302), the reduced dial (129 x 129), needles.
IndexedImage DrawFuelDial();
IndexedImage DrawFuelDialSmall();
IndexedImage DrawFuelMainNeedle();
IndexedImage DrawFuelAuxNeedle();

// Radio face (501 x 154) and the pulled ident knob (61 x 35).
IndexedImage DrawRadioFace();
IndexedImage DrawRadioIdentPulled();

// Engine-3 rocker switches (56 x 94): at OFF and pressed.
IndexedImage DrawStarterOff();
IndexedImage DrawStarterPressed();
IndexedImage DrawPumpOff();
IndexedImage DrawPumpOn();

// The demo panel's main window (644 x 350), the gauges' own scale.
IndexedImage DrawDemoPanel();
// Engine-3 power panel (120 x 120): the face with every light dark and the
// switch at OFF, the switch at ON (40 x 76), and each light lit (34 x 20).
IndexedImage DrawPowerFace();
IndexedImage DrawPowerSwitchOn();
IndexedImage DrawPowerStartLit();
IndexedImage DrawPowerPumpOkLit();
IndexedImage DrawPowerPumpLit();
