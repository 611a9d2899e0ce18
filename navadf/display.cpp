/* display.cpp - the radio's declaration (face, four frequency windows, two
 * pulled ident knobs), the callbacks that write the windows' texts and keep
 * the ADF cache, and the gauge routines. */
#include "bcd.h"
#include "radio.h"

namespace {

const uint32_t kFaceFlags = 0x1;
const uint32_t kWindowFlags = 0x5;
const uint32_t kIndicatorFlags = 0x40000002;  // starts hidden
const int32_t kWindowWidth = 100;
const int32_t kWindowHeight = 40;
const uint32_t kRed = 0x0000FF;
const uint32_t kYellow = 0x00FFFF;
const uint32_t kOrange = 0x0064FF;
const int32_t kNormalWeight = 400;
const int32_t kDefaultCharset = 1;
const int32_t kWindowTextLength = 6;
/* NAV codes leave out the hundreds digit, always 1; the texts put it back. */
const uint32_t kNavHundreds = 0x10000;

}  // namespace

extern "C" {
static double GAUGE_CALL NavActiveText(double value);
static double GAUGE_CALL NavStandbyText(double value);
static double GAUGE_CALL AdfActiveText(double value);
static double GAUGE_CALL AdfStandbyText(double value);
static double GAUGE_CALL OnAdfActiveDigits(ModuleVar *var);
static double GAUGE_CALL OnAdfActiveMode(ModuleVar *var);
static double GAUGE_CALL OnAdfActiveExtension(ModuleVar *var);
GAUGE_ROUTINE_PROTOTYPES(Radio)
}

/* ---- Declaration, in the order the host walks it ----------------------- */

extern GaugeHeader radioHeader;

static const FailureRecord radioFailures[] = {{1, 2, 0}, {16, 2, 0}, {0, 0, 0}};

/* Selectors are the simulator's; character indexes count from 0. */
static const HighlightEntry navHighlights[] = {{8, 0, 2}, {9, 4, 5}, {0, -1, -1}};
static const HighlightEntry adfHighlightsPlain[] = {{19, 1, 1}, {20, 2, 2}, {21, 3, 3}, {0, -1, -1}};
static const HighlightEntry adfHighlightsExtended[] = {{19, 0, 1}, {20, 2, 2}, {21, 3, 3}, {0, -1, -1}};

#define RADIO_HEAD(kind, bitmap, x, y, flags) GAUGE_HEAD(kind, bitmap, x, y, radioHeader, nullptr, radioFailures, flags)
/* A frequency window: red text on black, "Arial", centred on one line. */
#define RADIO_WINDOW(x, y, token1, token2, token3, on1, on2, on3, callback, highlightColour, highlights)         \
  GAUGE_STRING(RADIO_HEAD(kStringKind, -1, x, y, kWindowFlags), token1, token2, token3, on1, on2, on3, callback, \
               kWindowWidth, kWindowHeight, kRed, 0, highlightColour, "Arial", kNormalWeight, kDefaultCharset,   \
               kTextCentredSingleLine, kWindowTextLength, highlights)

/* Token 27 is the NAV active code; 16, 17, 18 the ADF active digits, mode and
 * extension. The standby windows name the tick counter (token 1) only
 * because a window needs a source; their texts come from the radio state. */
StringElement NavActiveDisplay =
    RADIO_WINDOW(270, 12, 27, 0, 0, nullptr, nullptr, nullptr, NavActiveText, kYellow, navHighlights);
static StringElement NavStandbyDisplay =
    RADIO_WINDOW(380, 12, 1, 0, 0, nullptr, nullptr, nullptr, NavStandbyText, kOrange, nullptr);
static StringElement AdfActiveDisplay = RADIO_WINDOW(10, 12, 16, 17, 18, OnAdfActiveDigits, OnAdfActiveMode,
                                                     OnAdfActiveExtension, AdfActiveText, kYellow, adfHighlightsPlain);
static StringElement AdfStandbyDisplay =
    RADIO_WINDOW(130, 12, 1, 0, 0, nullptr, nullptr, nullptr, AdfStandbyText, kOrange, nullptr);

StaticImageElement NavIdentIndicator = {
    RADIO_HEAD(kStaticImageKind, 8192, 294, 110, kIndicatorFlags), nullptr, {0, 0, 0, 0}};
StaticImageElement AdfIdentIndicator = {
    RADIO_HEAD(kStaticImageKind, 8192, 105, 111, kIndicatorFlags), nullptr, {0, 0, 0, 0}};

static GaugeElement *radioFaceChildren[] = {
    &NavActiveDisplay.head,
    &NavStandbyDisplay.head,
    &AdfActiveDisplay.head,
    &AdfStandbyDisplay.head,
    &NavIdentIndicator.head,
    &AdfIdentIndicator.head,
    nullptr,
};

static StaticImageElement RadioFace = {
    GAUGE_HEAD(kStaticImageKind, 4096, 0, 0, radioHeader, radioFaceChildren, radioFailures, kFaceFlags),
    nullptr,
    {0, 0, 0, 0},
};

#undef RADIO_WINDOW
#undef RADIO_HEAD

static GaugeElement *radioElements[] = {&RadioFace.head, nullptr};

GAUGE_HEADER(radioHeader, Radio, "KORV_NAV_ADF", radioElements, 170);

GAUGE_LINKAGE(radioHeader, ModuleNothing, ModuleNothing);

/* ---- Callbacks --------------------------------------------------------- */

/* The host sets each window's buffer (seven bytes at least) before it calls
 * the window's string callback; a null one is never written. */

/* Reads the simulator's NAV code afresh rather than the window's own source,
 * so a knob step shows up as soon as the simulator took it. */
static double GAUGE_CALL NavActiveText(double value) {
  Panel()->ReadVar(&navActiveVar);
  if (NavActiveDisplay.text) FormatNavFrequency(navActiveVar.v.word | kNavHundreds, NavActiveDisplay.text);
  return value;
}

static double GAUGE_CALL NavStandbyText(double value) {
  if (NavStandbyDisplay.text) FormatNavFrequency(navStandby | kNavHundreds, NavStandbyDisplay.text);
  return value;
}

/* The host runs the three source callbacks below before this one, so the
 * cache holds what the simulator has now. */
static double GAUGE_CALL AdfActiveText(double value) {
  if (AdfActiveDisplay.text)
    FormatAdfFrequency(adfActiveDigits, adfActiveExtension, adfExtendedMode, AdfActiveDisplay.text);
  return value;
}

/* Both ADF windows follow the simulator's mode. */
static double GAUGE_CALL AdfStandbyText(double value) {
  if (AdfStandbyDisplay.text)
    FormatAdfFrequency(adfStandbyDigits, adfStandbyExtension, adfExtendedMode, AdfStandbyDisplay.text);
  return value;
}

static double GAUGE_CALL OnAdfActiveDigits(ModuleVar *var) {
  adfActiveDigits = var->v.word;
  return var->v.value;
}

/* Truncates toward zero like a plain conversion, but stays defined for any
 * double: NaN is plain mode, and values beyond int32 saturate (so any huge
 * value, infinities included, is extended mode). */
static int32_t ModeOf(double value) {
  if (value != value) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

static double GAUGE_CALL OnAdfActiveMode(ModuleVar *var) {
  adfExtendedMode = ModeOf(var->v.value);
  AdfActiveDisplay.highlights = adfExtendedMode != 0 ? adfHighlightsExtended : adfHighlightsPlain;
  return var->v.value;
}

static double GAUGE_CALL OnAdfActiveExtension(ModuleVar *var) {
  adfActiveExtension = var->v.word;
  return var->v.value;
}

/* ---- The seven routines ------------------------------------------------ */

static GaugeElement *const root = &RadioFace.head;

GAUGE_PLAIN_QUERY(Radio, root)
GAUGE_PLAIN_INSTALL(Radio, root, radioHeader, radioMouseRects)
static void GAUGE_CALL RadioInitialize(void) {
  FrameInitialize(root);
  Panel()->BindTokenVar(&navActiveVar);
  Panel()->BindTokenVar(&adfActiveVar);
}
static void GAUGE_CALL RadioUpdate(void) {
  FrameUpdate(root);
  Panel()->ReadVar(&navActiveVar);
  Panel()->ReadVar(&adfActiveVar);
}
GAUGE_PLAIN_GENERATE(Radio, root)
GAUGE_PLAIN_DRAW(Radio, root)
GAUGE_PLAIN_KILL(Radio, root, radioHeader, radioMouseRects)
