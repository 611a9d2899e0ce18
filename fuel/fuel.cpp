/* fuel.cpp - the fuel quantity dial: MAIN and AUX needles on their scales and
 * two green readouts, from the host's fuel tokens 291 and 293. Reacts to no
 * click. The arithmetic is in fuel_math.cpp. */
#include "frame.h"
#include "fuel_math.h"
#include "win.h"

namespace {

const int32_t kFuelHelpId = 0xA10F;
const uint32_t kGreen = 0x0000FF00u;
const uint32_t kBlack = 0x00000000u;
const uint32_t kGrey = 0x005C5C5Cu;
const int32_t kNormalWeight = 400;
const int32_t kDefaultCharset = 1;
/* One line, centred both ways, by the Windows text-drawing flags. */
const char kMainFormat[] = "%02u.%1u";
const char kAuxFormat[] = "%1u.%1u";

}  // namespace

extern "C" {
static double GAUGE_CALL MainNeedleValue(ModuleVar *var);
static double GAUGE_CALL AuxNeedleValue(ModuleVar *var);
static double GAUGE_CALL MainReadoutText(double quantity);
static double GAUGE_CALL AuxReadoutText(double quantity);
GAUGE_ROUTINE_PROTOTYPES(Fuel)
}

/* ---- Declaration ------------------------------------------------------- */

extern GaugeHeader fuelHeader;

/* The end mark alone: the gauge declares no failure reaction. */
static const FailureRecord fuelFailures[] = {{0, 0, 0}};

/* Each point lies on its mark of the dial, in the elements' coordinates. */
static const NonlinearityPoint mainScale[] = {
    {90, 76, 0.0, 0.0},       {117, 100, 5000.0, 0.0},  {131, 135, 10000.0, 0.0},
    {131, 169, 15000.0, 0.0}, {117, 200, 20000.0, 0.0}, {90, 221, 25000.0, 0.0},
};

/* The dial's AUX marks 0 to 5; AuxNeedleValue sweeps them as the readout goes
 * from 0.0 to 5.0. */
static const NonlinearityPoint auxScale[] = {
    {183, 165, 0.0, 0.0},    {167, 181, 1000.0, 0.0}, {162, 200, 2000.0, 0.0},
    {163, 220, 3000.0, 0.0}, {173, 239, 4000.0, 0.0}, {193, 248, 5000.0, 0.0},
};

/* Needles turn about their pivot (position on the dial, offset in the
 * bitmap); both bitmaps point along +x. */
static NeedleElement MainNeedle = {
    {kNeedleKind, 8192, 60, 151, 0, 0, 20, 12, &fuelHeader, nullptr, nullptr, fuelFailures, 0x3, 0, 0},
    GAUGE_VAR(kTokenFuelMain),
    MainNeedleValue,
    {0, 0, 0},
    111,
    12,  // the bitmap's last column, beyond the tip at x 95
    mainScale,
    6,
    6,
    {0},
};

/* A readout: green digits on black in "Courier New", centred on one line,
 * on one fuel token. */
#define FUEL_READOUT(x, y, token, callback, width, length)                                                      \
  GAUGE_STRING(GAUGE_HEAD(kStringKind, -1, x, y, fuelHeader, nullptr, fuelFailures, 0x6), token, 0, 0, nullptr, \
               nullptr, nullptr, callback, width, 70, kGreen, kBlack, kGrey, "Courier New", kNormalWeight,      \
               kDefaultCharset, kTextCentredSingleLine, length, nullptr)

static StringElement MainReadout = FUEL_READOUT(130, 50, kTokenFuelMain, MainReadoutText, 140, 4);  // "00.0" to "99.9"

static NeedleElement AuxNeedle = {
    {kNeedleKind, 8194, 203, 203, 0, 0, 3, 3, &fuelHeader, nullptr, nullptr, fuelFailures, 0x3, 0, 0},
    GAUGE_VAR(kTokenFuelAux),
    AuxNeedleValue,
    {0, 0, 0},
    27,
    3,  // the needle's tip
    auxScale,
    6,
    6,
    {0},
};

static StringElement AuxReadout = FUEL_READOUT(160, 125, kTokenFuelAux, AuxReadoutText, 115, 3);  // "0.0" to "9.9"

#undef FUEL_READOUT

static GaugeElement *fuelDialChildren[] = {&MainNeedle.head, &MainReadout.head, &AuxNeedle.head, &AuxReadout.head,
                                           nullptr};

/* The only element placed away from the origin. */
static StaticImageElement FuelDial = {
    {kStaticImageKind, 4096, 9, 0, 0, 0, 0, 0, &fuelHeader, nullptr, fuelDialChildren, fuelFailures, 0x1, 0, 0},
    nullptr,
    {0, 0, 0, 0},
};

static GaugeElement *fuelElements[] = {&FuelDial.head, nullptr};

/* Help over the whole gauge and no clickable child. */
static MouseRect fuelMouseRects[] = {
    GAUGE_MOUSE_PARENT(kFuelHelpId),
    GAUGE_MOUSE_END,
};

GAUGE_HEADER(fuelHeader, Fuel, "Vantor.fuel", fuelElements, 57);

GAUGE_LINKAGE(fuelHeader, ModuleNothing, ModuleNothing);

/* ---- Callbacks --------------------------------------------------------- */

static double GAUGE_CALL MainNeedleValue(ModuleVar *var) { return MainNeedleFromQuantity(var->v.value); }

static double GAUGE_CALL AuxNeedleValue(ModuleVar *var) { return AuxNeedleFromQuantity(var->v.value); }

/* The readouts write into the buffer the host set at install. The digits are
 * saturated, so the text never outgrows the field's length. */
static double GAUGE_CALL MainReadoutText(double quantity) {
  double readout = MainReadoutFromQuantity(quantity);
  ReadoutDigits digits = MainReadoutDigits(readout);
  wsprintfA(MainReadout.text, kMainFormat, digits.whole, digits.tenths);
  return readout;
}

static double GAUGE_CALL AuxReadoutText(double quantity) {
  double readout = AuxReadoutFromQuantity(quantity);
  ReadoutDigits digits = AuxReadoutDigits(readout);
  wsprintfA(AuxReadout.text, kAuxFormat, digits.whole, digits.tenths);
  return readout;
}

/* ---- The seven routines ------------------------------------------------ */

static GaugeElement *const root = &FuelDial.head;

GAUGE_PLAIN_ROUTINES(Fuel, root, fuelHeader, fuelMouseRects)
