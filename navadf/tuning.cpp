/* tuning.cpp - everything the mouse does on the radio: the radio state, the
 * mouse list, and the handlers that step, transfer and send frequencies.
 * Frequencies are stepped as plain integers and kept as packed BCD words. */
#include "bcd.h"
#include "radio.h"

namespace {

const uint32_t kKnobEvents = kMouseLeftClick | kMouseKnob;

/* NAV frequencies in hundredths of a megahertz above 100 MHz. */
const int32_t kNavLowest = 800;    // 108.00
const int32_t kNavHighest = 1795;  // 117.95
/* ADF frequencies in kilohertz (the knob's extended range adds tenths). */
const int32_t kAdfKnobLowest = 200;
const int32_t kAdfPlainHighest = 999;
const int32_t kAdfExtendedHighest = 1699;

enum AdfStandbyPart { kAdfThousands, kAdfDigits, kAdfTenths };
const int32_t kUp = 1;
const int32_t kDown = -1;

}  // namespace

/* ---- Radio state ------------------------------------------------------- */

uint32_t navStandby = 0x0800;
uint32_t adfStandbyDigits = 0x200;
uint32_t adfStandbyExtension = 0x001;
uint32_t adfActiveDigits = 0;
uint32_t adfActiveExtension = 0;
int32_t adfExtendedMode = 0;
int32_t navIdentOn = 0;
int32_t adfIdentOn = 0;

ModuleVar navActiveVar = GAUGE_VAR(kTokenNavFrequency);
ModuleVar adfActiveVar = GAUGE_VAR(kTokenAdfDigits);

/* ---- Mouse list -------------------------------------------------------- */

template <uint32_t kEvent>
static int32_t GAUGE_CALL OnNavActiveStep(int32_t, int32_t);
template <uint32_t kEvent>
static int32_t GAUGE_CALL OnAdfActiveStep(int32_t, int32_t);
template <int32_t kStep>
static int32_t GAUGE_CALL OnNavStandbyStep(int32_t, int32_t);
template <AdfStandbyPart kPart, int32_t kStep>
static int32_t GAUGE_CALL OnAdfStandbyStep(int32_t, int32_t);
template <int32_t kDirection>
static int32_t GAUGE_CALL OnNavKnob(int32_t, int32_t);
template <int32_t kDirection>
static int32_t GAUGE_CALL OnAdfKnob(int32_t, int32_t);
static int32_t GAUGE_CALL OnNavSwap(int32_t, int32_t);
static int32_t GAUGE_CALL OnAdfSwap(int32_t, int32_t);
static int32_t GAUGE_CALL OnNavIdent(int32_t, int32_t);
static int32_t GAUGE_CALL OnAdfIdent(int32_t, int32_t);

MouseRect radioMouseRects[35] = {
    GAUGE_MOUSE_PARENT(0),
    // ADF active window: the simulator steps hundreds, tens, units.
    GAUGE_MOUSE_AREA(20, 40, 18, 15, kCursorIncrease, kMouseLeftClick, OnAdfActiveStep<kAdfHundredsUpEvent>),
    GAUGE_MOUSE_AREA(40, 40, 18, 15, kCursorIncrease, kMouseLeftClick, OnAdfActiveStep<kAdfTensUpEvent>),
    GAUGE_MOUSE_AREA(60, 40, 18, 15, kCursorIncrease, kMouseLeftClick, OnAdfActiveStep<kAdfUnitsUpEvent>),
    GAUGE_MOUSE_AREA(20, 55, 18, 15, kCursorDecrease, kMouseLeftClick, OnAdfActiveStep<kAdfHundredsDownEvent>),
    GAUGE_MOUSE_AREA(40, 55, 18, 15, kCursorDecrease, kMouseLeftClick, OnAdfActiveStep<kAdfTensDownEvent>),
    GAUGE_MOUSE_AREA(60, 55, 18, 15, kCursorDecrease, kMouseLeftClick, OnAdfActiveStep<kAdfUnitsDownEvent>),
    // ADF standby window: thousands mark, hundreds, tens, units, tenths.
    GAUGE_MOUSE_AREA(130, 40, 18, 15, kCursorIncrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfThousands, kUp>)),
    GAUGE_MOUSE_AREA(150, 40, 18, 15, kCursorIncrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfDigits, 100>)),
    GAUGE_MOUSE_AREA(170, 40, 18, 15, kCursorIncrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfDigits, 10>)),
    GAUGE_MOUSE_AREA(190, 40, 18, 15, kCursorIncrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfDigits, 1>)),
    GAUGE_MOUSE_AREA(210, 40, 18, 15, kCursorIncrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfTenths, kUp>)),
    GAUGE_MOUSE_AREA(130, 55, 18, 15, kCursorDecrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfThousands, kDown>)),
    GAUGE_MOUSE_AREA(150, 55, 18, 15, kCursorDecrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfDigits, -100>)),
    GAUGE_MOUSE_AREA(170, 55, 18, 15, kCursorDecrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfDigits, -10>)),
    GAUGE_MOUSE_AREA(190, 55, 18, 15, kCursorDecrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfDigits, -1>)),
    GAUGE_MOUSE_AREA(210, 55, 18, 15, kCursorDecrease, kMouseLeftClick, (OnAdfStandbyStep<kAdfTenths, kDown>)),
    GAUGE_MOUSE_AREA(95, 75, 30, 45, kCursorPush, kMouseLeftClick, OnAdfSwap),
    // NAV active window: whole megahertz on the left, fraction on the right.
    GAUGE_MOUSE_AREA(295, 10, 25, 45, kCursorIncrease, kMouseLeftClick, OnNavActiveStep<kNavWholeUpEvent>),
    GAUGE_MOUSE_AREA(270, 10, 25, 45, kCursorDecrease, kMouseLeftClick, OnNavActiveStep<kNavWholeDownEvent>),
    GAUGE_MOUSE_AREA(355, 10, 15, 45, kCursorIncrease, kMouseLeftClick, OnNavActiveStep<kNavFractionUpEvent>),
    GAUGE_MOUSE_AREA(340, 10, 15, 45, kCursorDecrease, kMouseLeftClick, OnNavActiveStep<kNavFractionDownEvent>),
    // NAV standby window: 1 MHz and 0.05 MHz steps.
    GAUGE_MOUSE_AREA(405, 10, 25, 45, kCursorIncrease, kMouseLeftClick, OnNavStandbyStep<100>),
    GAUGE_MOUSE_AREA(380, 10, 25, 45, kCursorDecrease, kMouseLeftClick, OnNavStandbyStep<-100>),
    GAUGE_MOUSE_AREA(465, 10, 15, 45, kCursorIncrease, kMouseLeftClick, OnNavStandbyStep<5>),
    GAUGE_MOUSE_AREA(450, 10, 15, 45, kCursorDecrease, kMouseLeftClick, OnNavStandbyStep<-5>),
    GAUGE_MOUSE_AREA(345, 60, 30, 45, kCursorPush, kMouseLeftClick, OnNavSwap),
    // Tuning knobs: the left half decreases, the right half increases.
    GAUGE_MOUSE_AREA(400, 87, 35, 40, kCursorDecrease, kKnobEvents, OnNavKnob<kDown>),
    GAUGE_MOUSE_AREA(435, 87, 35, 40, kCursorIncrease, kKnobEvents, OnNavKnob<kUp>),
    GAUGE_MOUSE_AREA(150, 87, 35, 40, kCursorDecrease, kKnobEvents, OnAdfKnob<kDown>),
    GAUGE_MOUSE_AREA(185, 87, 35, 40, kCursorIncrease, kKnobEvents, OnAdfKnob<kUp>),
    GAUGE_MOUSE_AREA(293, 112, 40, 40, kCursorPush, kMouseLeftClick, OnNavIdent),
    GAUGE_MOUSE_AREA(93, 112, 40, 40, kCursorPush, kMouseLeftClick, OnAdfIdent),
    GAUGE_MOUSE_END,
};

/* ---- Helpers ----------------------------------------------------------- */

static void SendAdfFrequency(uint32_t digits, uint32_t extension, int32_t extendedMode) {
  AdfFrequencyEvent event = EncodeAdfFrequencyEvent(digits, extension, extendedMode);
  Panel()->SendKeyEvent(event.id, event.value);
}

/* `number` as "%d" would write it. The NAV knob's number is at most 176660
 * (BcdToInt of any word plus 9995): six digits and the zero byte fit the
 * window's seven-byte buffer. */
static void WriteDecimal(uint32_t number, char *text) {
  char reversed[10];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  for (int i = 0; i < n; ++i) text[i] = reversed[n - 1 - i];
  text[n] = '\0';
}

static void ToggleIdent(uint32_t event, int32_t *pulled, StaticImageElement *indicator) {
  Panel()->SendKeyEvent(event, 0);
  if (*pulled == 0) {
    indicator->head.imageFlags &= ~kHiddenBit;
    *pulled = 1;
  } else {
    indicator->head.imageFlags |= kHiddenBit;
    *pulled = 0;
  }
}

/* ---- Handlers: each makes one step and answers 1 ----------------------- */

/* The simulator steps its own active frequency; the gauge keeps nothing. */
template <uint32_t kEvent>
static int32_t GAUGE_CALL OnNavActiveStep(int32_t, int32_t) {
  Panel()->ReadVar(&navActiveVar);
  Panel()->SendKeyEvent(kEvent, 0);
  return 1;
}

template <uint32_t kEvent>
static int32_t GAUGE_CALL OnAdfActiveStep(int32_t, int32_t) {
  Panel()->ReadVar(&adfActiveVar);
  Panel()->SendKeyEvent(kEvent, 0);
  return 1;
}

/* The standby stops at 108.00 and 117.95 instead of wrapping. */
template <int32_t kStep>
static int32_t GAUGE_CALL OnNavStandbyStep(int32_t, int32_t) {
  int32_t x = BcdToInt(navStandby) + kStep;
  if (kStep < 0 && x < kNavLowest) x = kNavLowest;
  if (kStep > 0 && x > kNavHighest) x = kNavHighest;
  navStandby = CappedIntToBcd(x);
  return 1;
}

/* The digits stay within 000..999 and the tenths within 0..9: a step that
 * would leave them leaves the value at its end. A tenths step touches nibble
 * 0 alone, so the thousands mark and nibble 1 stay as they are. */
template <AdfStandbyPart kPart, int32_t kStep>
static int32_t GAUGE_CALL OnAdfStandbyStep(int32_t, int32_t) {
  if (kPart == kAdfThousands) {
    int32_t x = BcdToInt(adfStandbyExtension);
    if (kStep > 0 && x < 100) x += 100;
    if (kStep < 0 && x > 99) x -= 100;
    adfStandbyExtension = CappedIntToBcd(x);
  } else if (kPart == kAdfDigits) {
    int32_t x = BcdToInt(adfStandbyDigits) + kStep;
    adfStandbyDigits = IntToBcd(x < 0 ? 0 : x > 999 ? 999 : x);
  } else {
    int32_t t = static_cast<int32_t>(adfStandbyExtension & 0xF) + kStep;
    adfStandbyExtension = (adfStandbyExtension & ~0xFu) | static_cast<uint32_t>(t < 0 ? 0 : t > 9 ? 9 : t);
  }
  return 1;
}

/* Steps the simulator's active frequency by 0.05 MHz, wrapping within
 * 108.00..117.95, and shows the stepped number until the window's next
 * evaluation replaces it. t counts hundredths of a megahertz. */
template <int32_t kDirection>
static int32_t GAUGE_CALL OnNavKnob(int32_t, int32_t) {
  Panel()->ReadVar(&navActiveVar);
  uint32_t t = static_cast<uint32_t>(BcdToInt(navActiveVar.v.word)) + (kDirection < 0 ? 9995u : 10005u);
  if (kDirection < 0 && t < 10000u + kNavLowest) t = 10000u + kNavHighest;
  if (kDirection > 0 && t > 10000u + kNavHighest) t = 10000u + kNavLowest;
  if (NavActiveDisplay.text) WriteDecimal(t, NavActiveDisplay.text);
  Panel()->SendKeyEvent(kNavSetEvent, CappedIntToBcd(static_cast<int32_t>(t - 10000u)));
  return 1;
}

/* Steps the cached ADF active frequency, not a fresh read: by 0.1 kHz within
 * 200.1..1699.9 in extended mode, by 1 kHz within 200..999 in plain mode. */
template <int32_t kDirection>
static int32_t GAUGE_CALL OnAdfKnob(int32_t, int32_t) {
  if (adfExtendedMode == 0) {
    int32_t a = BcdToInt(adfActiveDigits) + kDirection;
    if (kDirection < 0 && a < kAdfKnobLowest) a = kAdfPlainHighest;
    if (kDirection > 0 && a > kAdfPlainHighest) a = kAdfKnobLowest;
    SendAdfFrequency(CappedIntToBcd(a), 0, 0);
    return 1;
  }
  int32_t a = BcdToInt(adfActiveDigits);           // whole kilohertz
  int32_t t = BcdToInt(adfActiveExtension & 0xF);  // tenths
  if (adfActiveExtension & kAdfThousandsMask) a += 1000;
  if (kDirection < 0) {
    if (t == 0) {
      a -= 1;
      t = 9;
    } else {
      t -= 1;
    }
    // 200.0 is never produced; and the cache's load value 0.0, the only one
    // that can go below 0.0, wraps the same way.
    if ((a == kAdfKnobLowest && t == 0) || a < 0) {
      a = kAdfExtendedHighest;
      t = 9;
    }
  } else {
    if (t == 9) {
      t = 0;
      a += 1;
    } else {
      t += 1;
    }
    if (a > kAdfExtendedHighest) {
      a = kAdfKnobLowest;
      t = 1;
    }
  }
  uint32_t extension = IntToBcd(t);
  uint32_t digits = CappedIntToBcd(a);
  if (a > 999) {
    // The thousands digit travels as the mark; the digits keep three places.
    extension |= kAdfThousandsMark;
    digits &= 0xFFF;
  }
  SendAdfFrequency(digits, extension, adfExtendedMode);
  return 1;
}

static int32_t GAUGE_CALL OnNavSwap(int32_t, int32_t) {
  Panel()->ReadVar(&navActiveVar);
  uint32_t old = navStandby;
  navStandby = navActiveVar.v.word;
  Panel()->SendKeyEvent(kNavSetEvent, old);
  return 1;
}

/* The standby takes the cached active words in either mode. */
static int32_t GAUGE_CALL OnAdfSwap(int32_t, int32_t) {
  uint32_t oldDigits = adfStandbyDigits;
  uint32_t oldExtension = adfStandbyExtension;
  adfStandbyDigits = adfActiveDigits;
  adfStandbyExtension = adfActiveExtension;
  SendAdfFrequency(oldDigits, oldExtension, adfExtendedMode);
  return 1;
}

/* The knob's state is the gauge's own and is never compared with the
 * simulator's. */
static int32_t GAUGE_CALL OnNavIdent(int32_t, int32_t) {
  ToggleIdent(kNavIdentEvent, &navIdentOn, &NavIdentIndicator);
  return 1;
}

static int32_t GAUGE_CALL OnAdfIdent(int32_t, int32_t) {
  ToggleIdent(kAdfIdentEvent, &adfIdentOn, &AdfIdentIndicator);
  return 1;
}
