// The host's model of the aircraft: the frequency arithmetic and the spool
// curve alone, then the real radio, starter and fuel pump talking to it
// through the panel as the simulator would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine3_timeline.h"
#include "hosted_gauge.h"
#include "module_path.h"
#include "named_vars.h"
#include "sim_model.h"
#include "sim_tokens.h"
#include "validation_probe.h"
#include "watched_writes.h"

namespace {

// Pins the pure BCD helpers for the NAV and ADF bands and the spool curve with case tables, then
// drives real gauge modules through a hosted panel and checks what the model writes back. The
// radio tests keep one order: Load, Start, seed the receiver tokens, then Step once so the radio
// reads them before any click. Token changes from a click are visible at once, but text changes
// only after the next Step. The engine tests put a starter and a fuel pump in one Panel, play
// timed presses through RunTimeline, and read the engine state, speed and fuel tokens. Every case
// builds its own host or panel, so nothing carries between rows, and kNaN feeds NaN into the spool
// curve, the tick count and the ADF mode.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/* ---- Frequency arithmetic ------------------------------------------------ */

struct NavStep {
  const char *what;
  // Four BCD nibbles 0xABCD mean 1AB.CD MHz, so 0x1730 is 117.30 and 0x0830 is 108.30.
  uint32_t code;
  // True steps the whole MHz through NavStepWhole; false steps hundredths through NavStepFraction.
  bool whole;
  int direction;
  uint32_t expected;
};

// The table expects the whole knob to wrap 117 to 108 and back while keeping the fraction. It
// expects the fraction knob to move by five hundredths modulo one MHz without touching the MHz, so
// .95 up gives .00 and .98 up gives .03. Out-of-band codes land where clamping first would put
// them: 0x1999 fraction up gives 0x1704, as 117.99 plus .05, and 0x0AFF whole down gives 0x0899,
// as 109.99 minus one.
TEST(SimFrequencies, NavKnobsTurnRoundTheBand) {
  const NavStep cases[] = {
      {"117 MHz up does not wrap to 108", 0x1730, true, +1, 0x0830},
      {"108 MHz down does not wrap to 117", 0x0830, true, -1, 0x1730},
      {"109 MHz up does not carry into the tens digit", 0x0950, true, +1, 0x1050},
      {"110 MHz down does not borrow from the tens digit", 0x1050, true, -1, 0x0950},
      {"the whole knob loses the fraction", 0x1395, true, +1, 0x1495},
      {".95 up does not wrap to .00 of the same MHz", 0x1795, false, +1, 0x1700},
      {".00 down does not wrap to .95 of the same MHz", 0x0800, false, -1, 0x0895},
      {".45 up does not carry into the tenths", 0x1045, false, +1, 0x1050},
      {".50 down does not borrow from the tenths", 0x1050, false, -1, 0x1045},
      {"a fraction off the grid does not move by 0.05", 0x1098, false, +1, 0x1003},
      {"a code below the band is not brought to 108 first", 0x0000, true, +1, 0x0900},
      {"a code above the band is not brought to 117 first", 0x1999, false, +1, 0x1700 | 0x04},
      {"nibbles above 9 do not count as 9", 0x0AFF, true, -1, 0x0899},
      {"bits above the four digits are not dropped", 0x10800, true, +1, 0x0900},
  };
  for (const NavStep &c : cases) {
    uint32_t got = c.whole ? NavStepWhole(c.code, c.direction) : NavStepFraction(c.code, c.direction);
    EXPECT_EQ(got, c.expected) << c.what << std::hex << ": got 0x" << got;
    // Every result, even one from an out-of-band start, must itself be in band.
    EXPECT_TRUE(NavCodeInBand(got)) << c.what;
  }
}

// The band is 0x0800..0x1795 with all four nibbles decimal and nothing above 16 bits. 0x1033 shows
// that codes off the 0.05 grid still count.
TEST(SimFrequencies, NavBandAcceptsOnlyCodesOfTheBand) {
  const struct {
    uint32_t code;
    bool in;
  } cases[] = {{0x0800, true},  {0x1795, true},   {0x1033, true},  {0x0799, false},    {0x1796, false},
               {0x0A00, false}, {0x10800, false}, {0x0000, false}, {0xFFFFFFFF, false}};
  for (const auto &c : cases) EXPECT_EQ(NavCodeInBand(c.code), c.in) << std::hex << "0x" << c.code;
}

struct AdfStep {
  const char *what;
  // digits holds hundreds, tens and units of kHz as three BCD nibbles. extension holds tenths in
  // its low nibble and the thousands mark as 0x100, so {0x699, 0x109} is 1699.9 kHz.
  AdfWords from;
  // False is the plain 200..999 kHz band; true is the extended band with tenths.
  bool extended;
  // place is 1, 10 or 100 to pick the digit; the table also passes 1000 to see what happens to
  // other values.
  int place, direction;
  AdfWords expected;
};

// In plain mode each digit wraps on its own with no carry or borrow, so 999 units up is 990. The
// hundreds wrap between 9 and 2, and the extension is left as it was. In extended mode the
// hundreds run from 2 through 16 across the thousands mark, and 200.0 is skipped: units down from
// 201.0 gives 209.0 and hundreds down from 300.0 gives 1600.0, while 200.1 is kept.
TEST(SimFrequencies, AdfSelectorsTurnTheirOwnDigit) {
  const AdfStep cases[] = {
      {"units 9 up carries into the tens", {0x999, 0}, false, 1, +1, {0x990, 0}},
      {"units 0 down borrows from the tens", {0x990, 0}, false, 1, -1, {0x999, 0}},
      {"tens 9 up carries into the hundreds", {0x290, 0}, false, 10, +1, {0x200, 0}},
      {"tens 0 down borrows", {0x200, 0}, false, 10, -1, {0x290, 0}},
      {"hundreds 9 up leaves the plain band", {0x900, 0}, false, 100, +1, {0x200, 0}},
      {"hundreds 2 down leaves the plain band", {0x200, 0}, false, 100, -1, {0x900, 0}},
      {"plain mode rewrites the extension", {0x345, 0x105}, false, 1, +1, {0x346, 0x105}},
      {"a plain frequency below the band stays below", {0x150, 0}, false, 1, +1, {0x251, 0}},
      {"a digit that is not BCD is kept", {0x2AB, 0}, false, 1, +1, {0x290, 0}},
      {"hundreds 9 up does not reach 1000", {0x999, 0x005}, true, 100, +1, {0x099, 0x105}},
      {"hundreds 16 up does not wrap to 2 (mark kept)", {0x699, 0x109}, true, 100, +1, {0x299, 0x009}},
      {"hundreds 2 down does not wrap to 16", {0x200, 0x005}, true, 100, -1, {0x600, 0x105}},
      {"units down lands on 200.0", {0x201, 0x000}, true, 1, -1, {0x209, 0x000}},
      {"units up lands on 200.0", {0x209, 0x000}, true, 1, +1, {0x201, 0x000}},
      {"tens down lands on 200.0", {0x210, 0x000}, true, 10, -1, {0x290, 0x000}},
      {"hundreds down lands on 200.0", {0x300, 0x000}, true, 100, -1, {0x600, 0x100}},
      {"hundreds up lands on 200.0", {0x600, 0x100}, true, 100, +1, {0x300, 0x000}},
      {"200.1 is in the band yet skipped", {0x201, 0x001}, true, 1, -1, {0x200, 0x001}},
      {"a tenths carry in nibble 1 survives", {0x345, 0x015}, true, 1, +1, {0x346, 0x005}},
      {"an unknown place changes something", {0x345, 0x015}, true, 1000, +1, {0x345, 0x015}},
  };
  for (const AdfStep &c : cases) {
    AdfWords got = AdfStepDigit(c.from, c.extended, c.place, c.direction);
    EXPECT_EQ(got.digits, c.expected.digits) << c.what << std::hex << ": got 0x" << got.digits;
    EXPECT_EQ(got.extension, c.expected.extension) << c.what << std::hex << ": got 0x" << got.extension;
    // Place 1000 leaves the words unchanged, so only the three real places are held to the band.
    if (c.place == 1 || c.place == 10 || c.place == 100) EXPECT_TRUE(AdfInBand(got, c.extended)) << c.what;
  }
}

// Plain accepts 0x200..0x999 in BCD whatever the extension holds. Extended also needs decimal
// tenths (0x00A and 0x0F09 fail), reaches 1699.9, and refuses 200.0 and 1700.0.
TEST(SimFrequencies, AdfBandIsTheKnobsBand) {
  const struct {
    AdfWords words;
    bool extended, in;
  } cases[] = {
      {{0x200, 0}, false, true},     {{0x999, 0}, false, true},      {{0x199, 0}, false, false},
      {{0x1000, 0}, false, false},   {{0x2A0, 0}, false, false},     {{0x200, 0x001}, true, true},
      {{0x200, 0x000}, true, false}, {{0x699, 0x109}, true, true},   {{0x700, 0x100}, true, false},
      {{0x345, 0x00A}, true, false}, {{0x999, 0x0F09}, true, false}, {{0x234, 0x205}, true, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AdfInBand(c.words, c.extended), c.in)
        << std::hex << "0x" << c.words.digits << ", 0x" << c.words.extension << (c.extended ? " extended" : " plain");
}

/* ---- Spool curve ---------------------------------------------------------- */

TEST(SimSpool, CurveAndDuration) {
  const double kIdle = SimModel::kIdleSpeed;
  // The rise rows match 3t²−2t³ of the distance at t = elapsed/duration. A quarter in gives
  // 3·0.0625−2·0.015625 = 0.15625 = 0.0625·2.5, and half in gives half of kIdle. The fall row sits
  // at a quarter of kIdle at half time. Elapsed at or past duration gives the target, so does a
  // zero duration, and a NaN start behaves like a start of 0.
  const struct {
    const char *what;
    double from, to;
    uint32_t elapsed, duration;
    double expected;
  } curve[] = {
      {"a rise starts where the engine is", 1000, kIdle, 0, 108, 1000},
      {"a rise is not halfway at half time", 0, kIdle, 54, 108, 5325},
      {"a rise eases in", 0, kIdle, 27, 108, kIdle * (0.0625 * 2.5)},
      {"a fall is not three quarters down at half time", kIdle, 0, 108, 216, 2662.5},
      {"a spool ends on its target", 0, kIdle, 108, 108, kIdle},
      {"a spool overshoots after its end", 0, kIdle, 4000000000u, 108, kIdle},
      {"a spool of no ticks is not at once at its target", 500, 0, 0, 0, 0},
      {"a NaN start poisons the curve", kNaN, kIdle, 54, 108, 5325},
  };
  for (const auto &c : curve) EXPECT_DOUBLE_EQ(SpoolSpeed(c.from, c.to, c.elapsed, c.duration), c.expected) << c.what;

  // Ticks come out as |distance|/kIdle × seconds × perSecond, truncated: kIdle over 6 s at 18 per
  // second is 108, half of it is 54, and a fall over 12 s is 216. At least one tick is returned.
  // Non-finite or huge distances cap at a day of ticks (86400 × 18), and a product past 32 bits
  // saturates at 4294967295.
  const struct {
    const char *what;
    double distance, seconds;
    uint32_t perSecond, expected;
  } ticks[] = {
      {"the whole light-up takes its six seconds", kIdle, 6, 18, 108},
      {"a half distance takes half the time", 5325, 6, 18, 54},
      {"a fall takes the same time as a rise", -kIdle, 12, 18, 216},
      {"no distance takes no tick", 0, 6, 18, 1},
      {"a fraction of a tick is lost", 1, 6, 18, 1},
      {"a NaN or endless distance is unbounded", kNaN, 6, 18, 86400u * 18},
      {"a huge distance is unbounded", 1e300, 6, 18, 86400u * 18},
      {"a huge tick rate overflows the count", kIdle, 6, 4294967295u, 4294967295u},
  };
  for (const auto &c : ticks) EXPECT_EQ(SpoolTicks(c.distance, c.seconds, c.perSecond), c.expected) << c.what;
}

/* ---- The radio through the panel ----------------------------------------- */

struct RadioArea {
  // Panel pixel coordinates handed to HostedGauge::Click.
  int x, y;
};
// Middles of the radio's mouse areas that send events.
const RadioArea kAdfHundredsUp{29, 47}, kAdfTensUp{49, 47}, kAdfUnitsUp{69, 47};
// The standby areas change only the radio's own standby; the trace test shows no sim line for them
// until kAdfSwap sends the standby.
const RadioArea kAdfHundredsDown{29, 62}, kAdfTensDown{49, 62}, kAdfUnitsDown{69, 62};
const RadioArea kAdfStandbyMarkUp{139, 47}, kAdfStandbyHundredsUp{159, 47}, kAdfStandbyHundredsDown{159, 62};
const RadioArea kAdfSwap{110, 97};
const RadioArea kNavWholeUp{307, 32}, kNavWholeDown{282, 32}, kNavFractionUp{362, 32}, kNavFractionDown{347, 32};
const RadioArea kNavSwap{360, 82}, kNavKnobDown{417, 107}, kNavKnobUp{452, 107};
const RadioArea kAdfKnobDown{167, 107}, kAdfKnobUp{202, 107};
const RadioArea kNavIdent{313, 132}, kAdfIdent{113, 132};
// Indices of the radio's text items, read through HostedGauge::Text.
enum { kNavActiveText, kNavStandbyText, kAdfActiveText, kAdfStandbyText };

struct Receivers {
  // nav uses the NAV code layout above; adfDigits and adfExtension use the AdfWords layout.
  uint32_t nav, adfDigits;
  // Zero means plain; the event table shows the model taking NaN as extended.
  double adfMode;
  uint32_t adfExtension;
};

// ASSERT_TRUE returns only from this helper, so after a failed Load the calling test runs on and
// fails its own checks.
void StartRadio(HostedGauge &host, const Receivers &r) {
  ASSERT_TRUE(host.Load(ModulePath("KORV_NAV_ADF"))) << host.violations().front();
  host.Start();
  host.panel().SetTokenWord(kTokenNavFrequency, r.nav);
  host.panel().SetTokenWord(kTokenAdfDigits, r.adfDigits);
  host.panel().SetToken(kTokenAdfMode, r.adfMode);
  host.panel().SetTokenWord(kTokenAdfExtension, r.adfExtension);
  host.Step();  // the radio sees the receivers, as the knobs start from it
}

// Click yields a value only when the point hits an area, so a miss fails here rather than doing
// nothing unnoticed.
void Press(HostedGauge &host, RadioArea a) { ASSERT_TRUE(host.Click(a.x, a.y).has_value()) << a.x << ", " << a.y; }

// Each row runs twice, each time in a fresh host. With the model, the text shows the new frequency
// after one Step; without it, the text must stay as it was before the press. The transfer rows
// show the standby as loaded: 108.00 and 200.
TEST(SimRadio, AClickShowsAtTheNextUpdateOnlyWithTheModel) {
  const Receivers kTuned = {0x1030, 0x234, 0, 0};
  const struct {
    const char *what;
    RadioArea area;
    int text;
    const char *withModel;
  } cases[] = {
      {"the NAV knob's new frequency", kNavKnobUp, kNavActiveText, "110.35"},
      {"the NAV whole-MHz area's step", kNavWholeUp, kNavActiveText, "111.30"},
      {"the NAV transfer's standby", kNavSwap, kNavActiveText, "108.00"},
      {"the ADF knob's new frequency", kAdfKnobUp, kAdfActiveText, " 235"},
      {"the ADF hundreds area's step", kAdfHundredsUp, kAdfActiveText, " 334"},
      {"the ADF transfer's standby", kAdfSwap, kAdfActiveText, " 200"},
  };
  for (const auto &c : cases) {
    for (bool on : {true, false}) {
      HostedGauge host;
      host.panel().SetModelEnabled(on);
      StartRadio(host, kTuned);
      std::string before = host.Text(c.text);
      Press(host, c.area);
      // The text is read after this Step, while the click's token change happens before it.
      host.Step();
      EXPECT_EQ(host.Text(c.text), on ? c.withModel : before) << c.what << (on ? " with" : " without") << " the model";
      EXPECT_TRUE(host.violations().empty()) << c.what;
    }
  }
}

// No Step follows the presses, so the receiver tokens are read straight after the model handled
// each event, before the radio updates again. NAV whole steps at 117.95 and 108.00 wrap and keep
// the fraction, and plain ADF digits wrap without carry, so 999 tens up is 909.
TEST(SimRadio, EventsFromTheEdgesOfTheBands) {
  const struct {
    const char *what;
    Receivers from;
    std::vector<RadioArea> before;
    RadioArea area;
    Receivers expected;         // adfMode unused
    bool plainAtClick = false;  // the ADF turns plain before the radio's next update sees it
  } cases[] = {
      {"NAV 117.95 whole up", {0x1795, 0x200, 0, 0}, {}, kNavWholeUp, {0x0895, 0x200, 0, 0}},
      {"NAV 108.00 whole down", {0x0800, 0x200, 0, 0}, {}, kNavWholeDown, {0x1700, 0x200, 0, 0}},
      {"NAV 117.95 fraction up", {0x1795, 0x200, 0, 0}, {}, kNavFractionUp, {0x1700, 0x200, 0, 0}},
      {"NAV 108.00 fraction down", {0x0800, 0x200, 0, 0}, {}, kNavFractionDown, {0x0895, 0x200, 0, 0}},
      {"NAV knob from 117.95 up sets 108.00", {0x1795, 0x200, 0, 0}, {}, kNavKnobUp, {0x0800, 0x200, 0, 0}},
      {"NAV knob from 108.00 down sets 117.95", {0x0800, 0x200, 0, 0}, {}, kNavKnobDown, {0x1795, 0x200, 0, 0}},
      {"NAV knob from no frequency sends a code the receiver refuses",
       {0x0000, 0x200, 0, 0},
       {},
       kNavKnobUp,
       {0x0000, 0x200, 0, 0}},
      {"ADF 999 hundreds up", {0x1030, 0x999, 0, 0}, {}, kAdfHundredsUp, {0x1030, 0x299, 0, 0}},
      {"ADF 999 tens up", {0x1030, 0x999, 0, 0}, {}, kAdfTensUp, {0x1030, 0x909, 0, 0}},
      {"ADF 999 units up", {0x1030, 0x999, 0, 0}, {}, kAdfUnitsUp, {0x1030, 0x990, 0, 0}},
      {"ADF 200 hundreds down", {0x1030, 0x200, 0, 0}, {}, kAdfHundredsDown, {0x1030, 0x900, 0, 0}},
      {"ADF 200 tens down", {0x1030, 0x200, 0, 0}, {}, kAdfTensDown, {0x1030, 0x290, 0, 0}},
      {"ADF 200 units down", {0x1030, 0x200, 0, 0}, {}, kAdfUnitsDown, {0x1030, 0x209, 0, 0}},
      {"a NaN ADF mode counts as extended, unlike on the radio",
       {0x1030, 0x999, kNaN, 0x009},
       {},
       kAdfHundredsUp,
       {0x1030, 0x299, 0, 0x009}},
      {"ADF 1699.9 hundreds up", {0x1030, 0x699, 1, 0x109}, {}, kAdfHundredsUp, {0x1030, 0x299, 0, 0x009}},
      {"ADF 300.0 hundreds down skips 200.0", {0x1030, 0x300, 1, 0}, {}, kAdfHundredsDown, {0x1030, 0x600, 0, 0x100}},
      {"ADF 201.0 units down skips 200.0", {0x1030, 0x201, 1, 0}, {}, kAdfUnitsDown, {0x1030, 0x209, 0, 0}},
      {"ADF knob 999.9 up sets 1000.0 by 0x1024B",
       {0x1030, 0x999, 1, 0x009},
       {},
       kAdfKnobUp,
       {0x1030, 0x000, 0, 0x100}},
      {"ADF knob 200.1 down sets 1699.9 by 0x1024B",
       {0x1030, 0x200, 1, 0x001},
       {},
       kAdfKnobDown,
       {0x1030, 0x699, 0, 0x109}},
      {"ADF knob 1000.0 down sets 999.9 by 0x1024A",
       {0x1030, 0x000, 1, 0x100},
       {},
       kAdfKnobDown,
       {0x1030, 0x999, 0, 0x009}},
      {"ADF knob 999 up sets 200 by 0x100B2", {0x1030, 0x999, 0, 0}, {}, kAdfKnobUp, {0x1030, 0x200, 0, 0}},
      {"a plain transfer of 100 kHz, below the band, is not refused",
       {0x1030, 0x345, 0, 0},
       {kAdfStandbyHundredsDown},  // the standby's 200 at load, less 100
       kAdfSwap,
       {0x1030, 0x345, 0, 0}},
      {"an extended transfer of 1700.1 kHz, above the band, is not refused",
       {0x1030, 0x345, 1, 0x002},
       {kAdfStandbyMarkUp, kAdfStandbyHundredsUp, kAdfStandbyHundredsUp, kAdfStandbyHundredsUp, kAdfStandbyHundredsUp,
        kAdfStandbyHundredsUp},  // 200.1 at load, 1000 and 500 added
       kAdfSwap,
       {0x1030, 0x345, 0, 0x002}},
      // The radio's knob still works in the mode it last saw.
      {"the knob's 1699.9 kHz in the tick the ADF turned plain set the thousands mark",
       {0x1030, 0x200, 1, 0x001},
       {},
       kAdfKnobDown,
       {0x1030, 0x200, 0, 0x001},
       true},
      {"the knob's 234.6 kHz in the tick the ADF turned plain was refused",
       {0x1030, 0x234, 1, 0x005},
       {},
       kAdfKnobUp,
       {0x1030, 0x234, 0, 0x006},
       true},
  };
  for (const auto &c : cases) {
    HostedGauge host;
    StartRadio(host, c.from);
    for (RadioArea a : c.before) Press(host, a);
    // Turning the ADF plain here lands after the radio's last update, so the click still builds
    // its event for extended mode.
    if (c.plainAtClick) host.panel().SetToken(kTokenAdfMode, 0);
    Press(host, c.area);
    EXPECT_EQ(host.panel().TokenWord(kTokenNavFrequency), c.expected.nav)
        << c.what << std::hex << ": NAV 0x" << host.panel().TokenWord(kTokenNavFrequency);
    EXPECT_EQ(host.panel().TokenWord(kTokenAdfDigits), c.expected.adfDigits)
        << c.what << std::hex << ": ADF digits 0x" << host.panel().TokenWord(kTokenAdfDigits);
    EXPECT_EQ(host.panel().TokenWord(kTokenAdfExtension), c.expected.adfExtension)
        << c.what << std::hex << ": ADF extension 0x" << host.panel().TokenWord(kTokenAdfExtension);
    EXPECT_TRUE(host.violations().empty()) << c.what;
  }
}

// The simulator's own trace lines: name, value, and whether a refusal.
std::vector<std::string> SimLines(const HostedGauge &host) {
  std::vector<std::string> lines;
  for (const TraceEvent &e : host.panel().trace())
    if (e.kind == "sim")
      lines.push_back(e.name + " " + std::to_string(static_cast<long long>(e.value)) +
                      (e.detail.rfind("refused", 0) == 0 ? " refused" : ""));
  return lines;
}

// ClearLog drops the lines written while seeding the receivers. Every press happens in tick 1 with
// no Step between them, as the JSON lines show. 4149 is 0x1035, the NAV after one fraction step
// from 0x1030, and 565 is 0x235. The transfer of 0x100 is refused, which leaves the token at 565.
TEST(SimRadio, TraceShowsEachChangeItsCauseAndTheIdents) {
  HostedGauge host;
  StartRadio(host, {0x1030, 0x234, 0, 0});
  host.panel().ClearLog();
  Press(host, kNavIdent);
  // The two presses toggle the NAV ident on and then off, which navIdent() confirms below.
  Press(host, kNavIdent);
  Press(host, kAdfIdent);
  Press(host, kNavFractionUp);
  Press(host, kAdfKnobUp);
  // Index of the ADF knob's line, the last entry right after that press.
  size_t knob = host.panel().trace().size() - 1;
  Press(host, kAdfStandbyHundredsDown);
  Press(host, kAdfSwap);  // sends the standby's 100 kHz
  EXPECT_EQ(SimLines(host), (std::vector<std::string>{"nav ident 1", "nav ident 0", "adf ident 1", "token 27 4149",
                                                      "token 16 565", "token 16 565 refused"}));
  EXPECT_TRUE(host.panel().model().adfIdent());
  EXPECT_FALSE(host.panel().model().navIdent());

  // The lines stay valid JSON, with the cause, or what was refused and why.
  EXPECT_EQ(TraceToJsonLines({host.panel().trace()[knob], host.panel().trace().back()}),
            "{\"tick\":1,\"kind\":\"sim\",\"name\":\"token 16\",\"value\":565,"
            "\"detail\":\"ADF 235 kHz (0x235) from key 0x100B2 value 0x235\"}\n"
            "{\"tick\":1,\"kind\":\"sim\",\"name\":\"token 16\",\"value\":565,"
            "\"detail\":\"refused key 0x100B2 value 0x100: not an ADF frequency in 200..999 kHz\"}\n");
}

// Probe runs the module without the model, so its events must reach keyEvents yet produce no sim
// lines and leave the NAV token at 0.
TEST(SimRadio, TheValidatorsRunGetsNoAnswer) {
  // Every area of the radio clicked twice sends every event it has; a
  // module's checks must see the module alone.
  Problems problems;
  Probe probe(ModulePath("KORV_NAV_ADF"), &problems);
  ASSERT_TRUE(probe.Start());
  probe.Exercise("exercise");
  EXPECT_FALSE(probe.host().panel().keyEvents().empty());
  for (const TraceEvent &e : probe.host().panel().trace()) EXPECT_NE(e.kind, "sim") << e.name << " " << e.detail;
  EXPECT_EQ(probe.host().panel().TokenWord(kTokenNavFrequency), 0u);
}

/* ---- Engine 3 with the real starter and pump ------------------------------ */

const TimelineGauge kStarterGauge = {kStarterPowerVar, "START", {kStartLightVar}};

struct EngineRun {
  const char *what;
  // Ticks at which to press each gauge; Run splits the starter's timeline at each pump press in
  // the order given.
  std::vector<uint32_t> starterPresses, pumpPresses;
  bool pumpOn = true;  // the pump's switch turned on before the start
  // False disables the model for the whole panel.
  bool model = true;
};

/* The starter and the pump in one panel with start and pump power on, run
 * from tick 1000 to `to`: what the panel saw, as timeline lines. */
struct EnginePanel {
  Panel panel;
  HostedGauge *starter = nullptr, *pump = nullptr;

  // Order matters here. The model switch comes before the gauges load, and the partner lights are
  // registered before Start. Power and fuel are set after Start, and the pump's switch is clicked
  // at tick 990 so that ten Steps later the timelines can begin at 1000.
  std::vector<std::string> Run(const EngineRun &c, uint32_t to) {
    panel.SetModelEnabled(c.model);
    starter = &panel.AddGauge("starter");
    pump = &panel.AddGauge("pump");
    EXPECT_TRUE(starter->Load(ModulePath("mox_jetstarter")));
    EXPECT_TRUE(pump->Load(ModulePath("mox_fuelpump")));
    for (const char *light : {kStartLightVar, kPumpOkLightVar, kPumpLightVar}) panel.RegisterPartnerVar(light);
    panel.Start();
    panel.SetNamed(kStarterPowerVar, 1);
    panel.SetNamed(kPumpPowerVar, 1);
    // The main tank is filled so the burn test has room; Run leaves the aux token alone, and that
    // test relies on it.
    panel.SetToken(kTokenFuelMain, 9000000);
    panel.SetTick(990);
    if (c.pumpOn) pump->Click(28, 47);
    panel.Step(10);
    std::vector<TimelineAct> acts;
    for (uint32_t t : c.starterPresses) acts.push_back(PressAt(t));
    std::vector<std::string> lines;
    // The pump's presses go in between the starter's timeline runs.
    uint32_t from = 1000;
    // to + 1 acts as a sentinel that closes the last segment without clicking the pump.
    std::vector<uint32_t> stops = c.pumpPresses;
    stops.push_back(to + 1);
    for (uint32_t stop : stops) {
      // Skips an empty segment, as when a press falls on from itself.
      if (stop > from) {
        std::vector<std::string> part = RunTimeline(*starter, kStarterGauge, from, stop - 1, acts);
        lines.insert(lines.end(), part.begin(), part.end());
      }
      // The pump is clicked between segments, after tick stop − 1 has run.
      if (stop <= to) pump->Click(28, 47);
      from = stop;
    }
    return lines;
  }
};

/* The lines a reader follows: no per-tick speed or fuel, no pump writes. */
std::vector<std::string> Milestones(std::vector<std::string> lines) {
  // Each Without drops the lines matching its text; the engine3 lines and the starter's own lines
  // remain.
  return Without(Without(Without(Without(std::move(lines), "sim token 205"), "sim token 291"), "pump3_"),
                 "key NO-PUMP");
}

TEST(SimEngine, StartWithPowerAndPumpRunsTheGaugesTimeline) {
  // Skips unless the host records watched writes together with sounds, since the expected lines
  // interleave both.
  SKIP_UNLESS_WRITES_WATCHED_BESIDE_SOUNDS();
  EnginePanel p;
  std::vector<std::string> lines = p.Run({"start", {1000}, {}}, 1300);
  // Lit at 1102, the engine passes 8092 74 ticks later; the starter lets go
  // at that update and winds its sounds down 48 ticks after.
  EXPECT_EQ(Milestones(lines),
            Heard({"1000 play CLICK", "1000 start3_light 1", "1000 play SPOOL", "1000 START", "1009 play CLICK",
                   "1009 OFF", "1102 key LIGHT", "1102 sim engine3", "1102 loop ROAR", "1176 start3_light 0",
                   "1209 sim engine3", "1224 stop ROAR", "1224 play DOWN"}));
  EXPECT_EQ(p.panel.Token(kTokenEngine3Speed), SimModel::kIdleSpeed);
  EXPECT_EQ(p.panel.model().engine(), SimModel::Engine::kRunning);
  // Streamed messages are evaluated only on failure, so front() is reached only when the list is
  // not empty.
  EXPECT_TRUE(p.panel.Violations().empty()) << p.panel.Violations().front();
  // The simulator answered the starter's event, but its lines are its own.
  for (const TraceEvent &e : p.panel.trace())
    if (e.kind == "sim") EXPECT_EQ(e.gauge, "") << e.tick << " " << e.name << " " << e.detail;
}

TEST(SimEngine, PumpOffWindsTheRunningEngineDownAndThePumpFollows) {
  EnginePanel p;
  std::vector<std::string> lines = p.Run({"pump off", {1000}, {1300}}, 1600);
  // The lines compare as strings, which orders them by tick only because every tick here has four
  // digits.
  std::vector<std::string> after;
  for (const std::string &line : Milestones(lines))
    if (line >= "1300") after.push_back(line);
  // Starved at 1300, the engine is last above 8092 at 1327; the pump plays
  // its spool-down 48 ticks later, and the engine stops 216 ticks in.
  EXPECT_EQ(after, Heard({"1300 sim engine3", "1375 play DOWN", "1515 sim engine3"}));
  // Zero speed at 1600 shows the wind-down has finished.
  EXPECT_EQ(p.panel.Token(kTokenEngine3Speed), 0);
}

// Only the first row ends running at idle. Every other row, including the one without the model,
// ends stopped at zero, and no row may raise a violation.
TEST(SimEngine, WhatEachStartEndsIn) {
  const struct {
    EngineRun run;
    SimModel::Engine engine;
    double speed;
  } cases[] = {
      {{"a start with the pump on does not run", {1000}, {}}, SimModel::Engine::kRunning, SimModel::kIdleSpeed},
      {{"an abort before the roar lights the engine", {1000, 1030}, {}}, SimModel::Engine::kStopped, 0},
      {{"an abort during the light-up does not bring it back", {1000, 1120}, {}}, SimModel::Engine::kStopped, 0},
      {{"a start with the pump off runs without fuel", {1000}, {}, false}, SimModel::Engine::kStopped, 0},
      {{"the pump off does not starve the running engine", {1000}, {1300}}, SimModel::Engine::kStopped, 0},
      {{"without the model the roar lights the engine", {1000}, {}, true, false}, SimModel::Engine::kStopped, 0},
  };
  for (const auto &c : cases) {
    EnginePanel p;
    // Running to 1700 leaves time for any wind-down to finish.
    std::vector<std::string> lines = p.Run(c.run, 1700);
    EXPECT_EQ(p.panel.model().engine(), c.engine) << c.run.what;
    EXPECT_EQ(p.panel.Token(kTokenEngine3Speed), c.speed) << c.run.what;
    EXPECT_TRUE(p.panel.Violations().empty()) << c.run.what;
  }
}

TEST(SimEngine, MainBurnsWhileTheEngineIsLitAndAuxStays) {
  EnginePanel p;
  // Aux is set before Run, which sets only the main tank, so it must read unchanged at the end.
  p.panel.SetToken(kTokenFuelAux, 1000000);
  // 1000 + 102 + 18 × 10 is tick 1282: light-up at 1102 plus ten seconds at 18 ticks each.
  p.Run({"start", {1000}, {}}, 1000 + 102 + 18 * 10);
  // Lit at the end of tick 1102: ten whole seconds of burn by tick 1282.
  EXPECT_EQ(p.panel.Token(kTokenFuelMain), 9000000 - 10 * SimModel::kMainBurnPerSecond);
  EXPECT_EQ(p.panel.Token(kTokenFuelAux), 1000000);
}

}  // namespace
