// The NAV/ADF radio as the host drives it: what each of its 35 mouse areas
// does, the four window texts in both ADF modes, the ends of every tuning
// range, and host values that are not frequencies at all.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel.h"
#include "sim_events.h"
#include "sim_tokens.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Text order of the host's walk, and the element indexes of the ident images.
enum { kNavActive, kNavStandby, kAdfActive, kAdfStandby };
enum { kNavIdentElement = 5, kAdfIdentElement = 6 };

// Areas by their place in the mouse list.
enum {
  kAdfStandbyMarkUp = 7,
  kAdfStandbyHundredsUp,
  kAdfStandbyTensUp,
  kAdfStandbyUnitsUp,
  kAdfStandbyTenthsUp,
  kAdfStandbyMarkDown,
  kAdfStandbyHundredsDown,
  kAdfStandbyTensDown,
  kAdfStandbyUnitsDown,
  kAdfStandbyTenthsDown,
  kAdfSwap,
  kNavStandbyWholeUp = 22,
  kNavStandbyWholeDown,
  kNavStandbyFractionUp,
  kNavStandbyFractionDown,
  kNavSwap,
  kNavKnobDown,
  kNavKnobUp,
  kAdfKnobDown,
  kAdfKnobUp,
  kNavIdent,
  kAdfIdent
};

using Keys = std::vector<std::pair<uint32_t, uint32_t>>;

struct Area {
  int32_t kind, x, y, width, height, cursor;
  uint32_t events;
};

const uint32_t kClick = 0x20000000u, kKnob = 0x20200000u;

// The radio's mouse list as the simulator reads it.
const Area kAreas[35] = {
    {1, 0, 0, 0, 0, -1, 0},          {2, 20, 40, 18, 15, 1, kClick},   {2, 40, 40, 18, 15, 1, kClick},
    {2, 60, 40, 18, 15, 1, kClick},  {2, 20, 55, 18, 15, 2, kClick},   {2, 40, 55, 18, 15, 2, kClick},
    {2, 60, 55, 18, 15, 2, kClick},  {2, 130, 40, 18, 15, 1, kClick},  {2, 150, 40, 18, 15, 1, kClick},
    {2, 170, 40, 18, 15, 1, kClick}, {2, 190, 40, 18, 15, 1, kClick},  {2, 210, 40, 18, 15, 1, kClick},
    {2, 130, 55, 18, 15, 2, kClick}, {2, 150, 55, 18, 15, 2, kClick},  {2, 170, 55, 18, 15, 2, kClick},
    {2, 190, 55, 18, 15, 2, kClick}, {2, 210, 55, 18, 15, 2, kClick},  {2, 95, 75, 30, 45, 5, kClick},
    {2, 295, 10, 25, 45, 1, kClick}, {2, 270, 10, 25, 45, 2, kClick},  {2, 355, 10, 15, 45, 1, kClick},
    {2, 340, 10, 15, 45, 2, kClick}, {2, 405, 10, 25, 45, 1, kClick},  {2, 380, 10, 25, 45, 2, kClick},
    {2, 465, 10, 15, 45, 1, kClick}, {2, 450, 10, 15, 45, 2, kClick},  {2, 345, 60, 30, 45, 5, kClick},
    {2, 400, 87, 35, 40, 2, kKnob},  {2, 435, 87, 35, 40, 1, kKnob},   {2, 150, 87, 35, 40, 2, kKnob},
    {2, 185, 87, 35, 40, 1, kKnob},  {2, 293, 112, 40, 40, 5, kClick}, {2, 93, 112, 40, 40, 5, kClick},
    {3, 0, 0, 0, 0, -1, 0},          {0, 0, 0, 0, 0, -1, 0},
};

void StartRadio(HostedGauge &host) {
  ASSERT_TRUE(host.Load(ModulePath("KORV_NAV_ADF"))) << host.violations().front();
  host.Start();
  host.Step();
}

// What the simulator holds; the next host cycle shows it to the gauge.
void Simulator(HostedGauge &host, uint32_t nav, uint32_t adfDigits, double adfMode, uint32_t adfExtension) {
  host.panel().SetTokenWord(kTokenNavFrequency, nav);
  host.panel().SetTokenWord(kTokenAdfDigits, adfDigits);
  host.panel().SetToken(kTokenAdfMode, adfMode);
  host.panel().SetTokenWord(kTokenAdfExtension, adfExtension);
  host.Step();
}

int32_t ClickArea(HostedGauge &host, int area) {
  const Area &a = kAreas[area];
  return host.Click(a.x + a.width / 2, a.y + a.height / 2).value_or(-1);
}

// The key events sent since `from`.
Keys KeysSince(const HostedGauge &host, size_t from) {
  Keys keys;
  for (size_t i = from; i < host.panel().keyEvents().size(); ++i)
    keys.emplace_back(host.panel().keyEvents()[i].id, host.panel().keyEvents()[i].value);
  return keys;
}

bool Shown(const HostedGauge &host, int element) { return (host.elements().at(element)->imageFlags & kHiddenBit) == 0; }

// A highlight list as (selector, first, last) triples, its end entry included.
using Triples = std::vector<std::array<int32_t, 3>>;

Triples Highlights(const HostedGauge &host, int text) {
  Triples out;
  const HighlightEntry *h = host.Strings().at(text)->highlights;
  for (int i = 0; h && i < 8; ++i) {
    out.push_back({h[i].selector, h[i].first, h[i].last});
    if (h[i].selector == 0) break;
  }
  return out;
}

const Triples kAdfPlainList = {{19, 1, 1}, {20, 2, 2}, {21, 3, 3}, {0, -1, -1}};
const Triples kAdfExtendedList = {{19, 0, 1}, {20, 2, 2}, {21, 3, 3}, {0, -1, -1}};

class Radio : public ::testing::Test {
 protected:
  void SetUp() override { StartRadio(host); }
  void TearDown() override { EXPECT_TRUE(host.violations().empty()) << host.violations().front(); }

  HostedGauge host;
};

TEST_F(Radio, DeclaresItsFaceWindowsAndMouseList) {
  EXPECT_STREQ(host.header()->name, "KORV_NAV_ADF");
  EXPECT_EQ(host.header()->defaultSize, 170);
  ASSERT_EQ(host.elements().size(), 7u);
  EXPECT_EQ(host.mouseSize().width, 501);
  EXPECT_EQ(host.mouseSize().height, 154);
  for (int e : {kNavIdentElement, kAdfIdentElement}) {
    ASSERT_NE(host.BitmapOf(host.elements()[e]), nullptr);
    EXPECT_EQ(host.BitmapOf(host.elements()[e])->width, 61);
    EXPECT_EQ(host.BitmapOf(host.elements()[e])->height, 35);
  }
  for (const GaugeElement *e : host.elements()) {
    const FailureRecord *f = e->failures;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f[0].key, 1);
    EXPECT_EQ(f[0].action, 2);
    EXPECT_EQ(f[1].key, 16);
    EXPECT_EQ(f[1].action, 2);
    EXPECT_EQ(f[2].key, 0);
  }
  struct Window {
    int x;
    uint32_t highlight;
  } windows[] = {{270, 0x00FFFF}, {380, 0x0064FF}, {10, 0x00FFFF}, {130, 0x0064FF}};
  for (int i = 0; i < 4; ++i) {
    const StringElement *s = host.Strings().at(i);
    EXPECT_EQ(s->head.x, windows[i].x) << i;
    EXPECT_EQ(s->head.y, 12) << i;
    EXPECT_EQ(s->textColour, 0x0000FFu) << i;
    EXPECT_EQ(s->highlightColour, windows[i].highlight) << i;
    EXPECT_EQ(s->textLength, 6) << i;
    EXPECT_EQ(s->formatFlags, 0x25u) << i;
    EXPECT_STREQ(s->fontFace, "Arial") << i;
  }

  // Every element as declared: the face, the four windows over it, and the
  // two pulled-knob images, hidden, drawn over the painted ident knobs.
  struct Element {
    int32_t kind, bitmap, x, y;
    uint32_t flags;
  } elements[] = {
      {kStaticImageKind, 4096, 0, 0, 0x1},
      {kStringKind, -1, 270, 12, 0x5},
      {kStringKind, -1, 380, 12, 0x5},
      {kStringKind, -1, 10, 12, 0x5},
      {kStringKind, -1, 130, 12, 0x5},
      {kStaticImageKind, 8192, 294, 110, 0x40000002},
      {kStaticImageKind, 8192, 105, 111, 0x40000002},
  };
  GaugeElement **children = host.elements()[0]->children;
  ASSERT_NE(children, nullptr);
  for (int i = 0; i < 7; ++i) {
    const GaugeElement *e = host.elements()[i];
    const Element &x = elements[i];
    EXPECT_EQ(e->kind, x.kind) << i;
    EXPECT_EQ(e->bitmapId, x.bitmap) << i;
    EXPECT_EQ(e->x, x.x) << i;
    EXPECT_EQ(e->y, x.y) << i;
    EXPECT_EQ(e->imageFlags, x.flags) << i;
    EXPECT_EQ(e->offsetX, 0) << i;
    EXPECT_EQ(e->offsetY, 0) << i;
    EXPECT_EQ(e->specialFlags, 0u) << i;
    if (i > 0) {
      EXPECT_EQ(children[i - 1], e) << "the face's children in order: " << i;
      EXPECT_EQ(e->children, nullptr) << i;
    }
  }
  EXPECT_EQ(children[6], nullptr);

  // The windows' sources: the two standby windows name the tick counter,
  // whose value their texts do not use; only the ADF active window watches
  // the simulator's mode and extension through callbacks.
  struct Text {
    int32_t tokens[3];
    bool callbacks;
    Triples highlights;
  } texts[] = {
      {{27, 0, 0}, false, {{8, 0, 2}, {9, 4, 5}, {0, -1, -1}}},
      {{1, 0, 0}, false, {}},
      {{16, 17, 18}, true, kAdfPlainList},
      {{1, 0, 0}, false, {}},
  };
  for (int i = 0; i < 4; ++i) {
    const StringElement *s = host.Strings().at(i);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(s->sources[k].token, texts[i].tokens[k]) << i << "/" << k;
      EXPECT_EQ(s->sourceCallbacks[k] != nullptr, texts[i].callbacks) << i << "/" << k;
    }
    EXPECT_NE(s->callback, nullptr) << i;
    EXPECT_EQ(Highlights(host, i), texts[i].highlights) << i;
    EXPECT_EQ(s->boxWidth, 100) << i;
    EXPECT_EQ(s->boxHeight, 40) << i;
    EXPECT_EQ(s->backgroundColour, 0u) << i;
    EXPECT_EQ(s->fontWeight, 400) << i;
    EXPECT_EQ(s->charset, 1) << i;
  }
  const MouseRect *list = host.mouseList();
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 35; ++i) {
    const Area &a = kAreas[i];
    EXPECT_EQ(list[i].kind, a.kind) << i;
    EXPECT_EQ(list[i].x, a.x) << i;
    EXPECT_EQ(list[i].y, a.y) << i;
    EXPECT_EQ(list[i].width, a.width) << i;
    EXPECT_EQ(list[i].height, a.height) << i;
    EXPECT_EQ(list[i].cursor, a.cursor) << i;
    EXPECT_EQ(list[i].eventFlags, a.events) << i;
    EXPECT_EQ(list[i].handler != nullptr, a.kind == 2) << i;
    EXPECT_EQ(list[i].helpId, 0) << i;
    EXPECT_EQ(list[i].eventId, 0) << i;
    EXPECT_EQ(list[i].handlerData, 0) << i;
  }
}

TEST_F(Radio, OnlyTheKnobHalvesTakeTheHostsKnobEvent) {
  for (int area = 1; area <= 32; ++area) {
    const Area &a = kAreas[area];
    auto result = host.Click(a.x + a.width / 2, a.y + a.height / 2, 0x00200000u);
    EXPECT_EQ(result.has_value(), a.events == kKnob) << area;
  }
}

TEST_F(Radio, RoutinesBindAndRefreshTheTwoActiveFrequencies) {
  host.Kill();
  std::vector<std::string> ops;
  std::vector<int32_t> tokens;
  for (const ServiceCall &c : host.calls()) {
    ops.push_back(c.op);
    if (c.op == "BindTokenVar" || c.op == "ReadVar") tokens.push_back(reinterpret_cast<ModuleVar *>(c.arg1)->token);
  }
  std::vector<std::string> expected = {
      "ElementsQuery", "ElementsInstall", "MouseInstall",     "MouseRegister", "ElementsInitialize", "BindTokenVar",
      "BindTokenVar",  "ElementsUpdate",
      "ReadVar",  // the NAV active window reads its frequency afresh
      "ReadVar",       "ReadVar",         "ElementsGenerate", "ElementsPlot",  "MouseUnregister",    "ElementsKill"};
  EXPECT_EQ(ops, expected);
  EXPECT_EQ(tokens, (std::vector<int32_t>{27, 16, 27, 27, 16}));
}

TEST_F(Radio, WindowsAtLoad) {
  EXPECT_EQ(host.Text(kNavActive), "100.00");  // the simulator's token still 0
  EXPECT_EQ(host.Text(kNavStandby), "108.00");
  EXPECT_EQ(host.Text(kAdfActive), " 000");
  EXPECT_EQ(host.Text(kAdfStandby), " 200");
  EXPECT_EQ(Highlights(host, kAdfActive), kAdfPlainList);
  EXPECT_FALSE(Shown(host, kNavIdentElement));
  EXPECT_FALSE(Shown(host, kAdfIdentElement));
}

// A long run fills the host's record of services calls: that is the host's
// limit, said once as a warning, never a fault of the gauge.
TEST_F(Radio, ALongRunPastTheHostsRecordOfCallsIsNoViolation) {
  while (host.calls().size() < HostedGauge::kMaxCalls) host.Step(100);
  host.Step(100);
  EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  ASSERT_EQ(host.panel().warnings().size(), 1u);
  EXPECT_NE(host.panel().warnings()[0].find("service calls"), std::string::npos) << host.panel().warnings()[0];
}

TEST_F(Radio, BothAdfWindowsFollowTheSimulatorsMode) {
  Simulator(host, 0x1030, 0x234, 0.0, 0x105);
  EXPECT_EQ(host.Text(kNavActive), "110.30");
  EXPECT_EQ(host.Text(kAdfActive), " 234");
  EXPECT_EQ(host.Text(kAdfStandby), " 200");
  EXPECT_EQ(Highlights(host, kAdfActive), kAdfPlainList);

  host.panel().SetToken(kTokenAdfMode, 1.0);
  host.Step();
  EXPECT_EQ(host.Text(kAdfActive), "1234.5");
  EXPECT_EQ(host.Text(kAdfStandby), " 200.1");
  EXPECT_EQ(Highlights(host, kAdfActive), kAdfExtendedList);

  host.panel().SetToken(kTokenAdfMode, 0.0);
  host.Step();
  EXPECT_EQ(host.Text(kAdfActive), " 234");
  EXPECT_EQ(host.Text(kAdfStandby), " 200");
  EXPECT_EQ(Highlights(host, kAdfActive), kAdfPlainList);
}

TEST_F(Radio, ModeTokenTruncatesTowardZeroAndStaysDefinedForAnyDouble) {
  struct Case {
    double mode;
    bool extended;
  } cases[] = {
      {0.5, false},   {-0.5, false},        {0.999, false},       {1.0, true},   {-1.0, true},
      {kNaN, false},  {-kNaN, false},       {kInf, true},         {-kInf, true}, {1e300, true},
      {-1e300, true}, {2147483648.0, true}, {4294967296.0, true},  // a cast through 64 bits would wrap this to 0
  };
  Simulator(host, 0x1030, 0x234, 0.0, 0x105);
  for (const Case &c : cases) {
    host.panel().SetToken(kTokenAdfMode, c.mode);
    host.Step();
    EXPECT_EQ(host.Text(kAdfActive), c.extended ? "1234.5" : " 234") << c.mode;
    EXPECT_EQ(Highlights(host, kAdfActive), c.extended ? kAdfExtendedList : kAdfPlainList) << c.mode;
  }
}

TEST_F(Radio, HostValuesShowAsTheyCome) {
  Simulator(host, 0xABCD, 0xFFF, 1.0, 0xF0F);
  EXPECT_EQ(host.Text(kNavActive), "1:;.<=");
  EXPECT_EQ(host.Text(kAdfActive), "1???.?");
  Simulator(host, 0x1030, 0x1050, 1.0, 0x110);  // a fourth digit and a carry in nibble 1
  EXPECT_EQ(host.Text(kAdfActive), "1050.0");
  // One digit out of BCD among good ones, in both NAV windows: the standby
  // gets it by a transfer and shows the nibble, not a frequency made of it.
  Simulator(host, 0x10A5, 0, 0.0, 0);
  EXPECT_EQ(host.Text(kNavActive), "110.:5");
  ClickArea(host, kNavSwap);
  host.Step();
  EXPECT_EQ(host.Text(kNavStandby), "110.:5");
}

// Every area clicked at its centre, each on a radio freshly loaded with the
// simulator at NAV 110.30 and ADF 1234.5 (extended mode).
TEST(RadioAreas, EachAreaDoesItsOneThing) {
  struct Case {
    int area;
    std::vector<int> before;  // areas clicked first
    Keys keys;                // sent by the area's click
    int text;                 // window to read after the next cycle, or -1
    const char *shows;
    int image;  // ident image shown afterwards, or -1
  } cases[] = {
      {1, {}, {{kAdfHundredsUpEvent, 0}}, -1, "", -1},
      {2, {}, {{kAdfTensUpEvent, 0}}, -1, "", -1},
      {3, {}, {{kAdfUnitsUpEvent, 0}}, -1, "", -1},
      {4, {}, {{kAdfHundredsDownEvent, 0}}, -1, "", -1},
      {5, {}, {{kAdfTensDownEvent, 0}}, -1, "", -1},
      {6, {}, {{kAdfUnitsDownEvent, 0}}, -1, "", -1},
      {kAdfStandbyMarkUp, {}, {}, kAdfStandby, "1200.1", -1},
      {kAdfStandbyHundredsUp, {}, {}, kAdfStandby, " 300.1", -1},
      {kAdfStandbyTensUp, {}, {}, kAdfStandby, " 210.1", -1},
      {kAdfStandbyUnitsUp, {}, {}, kAdfStandby, " 201.1", -1},
      {kAdfStandbyTenthsUp, {}, {}, kAdfStandby, " 200.2", -1},
      {kAdfStandbyMarkDown, {kAdfStandbyMarkUp}, {}, kAdfStandby, " 200.1", -1},
      {kAdfStandbyHundredsDown, {}, {}, kAdfStandby, " 100.1", -1},
      {kAdfStandbyTensDown, {}, {}, kAdfStandby, " 190.1", -1},
      {kAdfStandbyUnitsDown, {}, {}, kAdfStandby, " 199.1", -1},
      {kAdfStandbyTenthsDown, {}, {}, kAdfStandby, " 200.0", -1},
      {kAdfSwap, {}, {{kAdfSetBelow1000Event, 0x2001}}, kAdfStandby, "1234.5", -1},
      {18, {}, {{kNavWholeUpEvent, 0}}, -1, "", -1},
      {19, {}, {{kNavWholeDownEvent, 0}}, -1, "", -1},
      {20, {}, {{kNavFractionUpEvent, 0}}, -1, "", -1},
      {21, {}, {{kNavFractionDownEvent, 0}}, -1, "", -1},
      {kNavStandbyWholeUp, {}, {}, kNavStandby, "109.00", -1},
      {kNavStandbyWholeDown, {kNavStandbyWholeUp, kNavStandbyWholeUp}, {}, kNavStandby, "109.00", -1},
      {kNavStandbyFractionUp, {}, {}, kNavStandby, "108.05", -1},
      {kNavStandbyFractionDown, {kNavStandbyFractionUp, kNavStandbyFractionUp}, {}, kNavStandby, "108.05", -1},
      {kNavSwap, {}, {{kNavSetEvent, 0x0800}}, kNavStandby, "110.30", -1},
      {kNavKnobDown, {}, {{kNavSetEvent, 0x1025}}, -1, "", -1},
      {kNavKnobUp, {}, {{kNavSetEvent, 0x1035}}, -1, "", -1},
      {kAdfKnobDown, {}, {{kAdfSetFrom1000Event, 0x2344}}, -1, "", -1},
      {kAdfKnobUp, {}, {{kAdfSetFrom1000Event, 0x2346}}, -1, "", -1},
      {kNavIdent, {}, {{kNavIdentEvent, 0}}, -1, "", kNavIdentElement},
      {kAdfIdent, {}, {{kAdfIdentEvent, 0}}, -1, "", kAdfIdentElement},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("area " + std::to_string(c.area));
    HostedGauge host;
    StartRadio(host);
    Simulator(host, 0x1030, 0x234, 1.0, 0x105);
    for (int area : c.before) ClickArea(host, area);
    size_t sent = host.panel().keyEvents().size();
    EXPECT_EQ(ClickArea(host, c.area), 1);
    EXPECT_EQ(KeysSince(host, sent), c.keys);
    host.Step();
    if (c.text >= 0) {
      EXPECT_EQ(host.Text(c.text), c.shows);
    }
    for (int image : {kNavIdentElement, kAdfIdentElement}) EXPECT_EQ(Shown(host, image), image == c.image);
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  }
}

// The simulator steps its own frequency from what it holds when the event
// comes; the radio refreshes its variable first, so the host sees the read
// before the step.
TEST_F(Radio, ActiveWindowStepsReadTheSimulatorBeforeTheyStep) {
  struct Case {
    int area;
    int32_t token;
    uint32_t event;
  } cases[] = {
      {1, kTokenAdfDigits, kAdfHundredsUpEvent},     {2, kTokenAdfDigits, kAdfTensUpEvent},
      {3, kTokenAdfDigits, kAdfUnitsUpEvent},        {4, kTokenAdfDigits, kAdfHundredsDownEvent},
      {5, kTokenAdfDigits, kAdfTensDownEvent},       {6, kTokenAdfDigits, kAdfUnitsDownEvent},
      {18, kTokenNavFrequency, kNavWholeUpEvent},    {19, kTokenNavFrequency, kNavWholeDownEvent},
      {20, kTokenNavFrequency, kNavFractionUpEvent}, {21, kTokenNavFrequency, kNavFractionDownEvent},
  };
  for (const Case &c : cases) {
    host.panel().ClearLog();
    EXPECT_EQ(ClickArea(host, c.area), 1);
    std::vector<std::string> calls;
    for (const ServiceCall &call : host.calls()) {
      if (call.op == "ReadVar")
        calls.push_back("ReadVar " + std::to_string(reinterpret_cast<ModuleVar *>(call.arg1)->token));
      else if (call.op == "SendKeyEvent")
        calls.push_back("SendKeyEvent " + std::to_string(call.arg1) + " " + std::to_string(call.arg2));
      else
        calls.push_back(call.op);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"ReadVar " + std::to_string(c.token),
                                               "SendKeyEvent " + std::to_string(c.event) + " 0"}))
        << "area " << c.area;
  }
}

TEST(RadioAreas, NavStandbyStopsAtItsEnds) {
  struct Case {
    uint32_t standby;  // brought in by a transfer
    int area;
    const char *shows;
  } cases[] = {
      {0x1795, kNavStandbyWholeUp, "117.95"},    {0x1795, kNavStandbyFractionUp, "117.95"},
      {0x0800, kNavStandbyWholeDown, "108.00"},  {0x0800, kNavStandbyFractionDown, "108.00"},
      {0x1750, kNavStandbyWholeUp, "117.95"},    {0x0850, kNavStandbyWholeDown, "108.00"},
      {0x0995, kNavStandbyFractionUp, "110.00"},  // the carry runs through the digits
      {0x1033, kNavStandbyFractionUp, "110.38"},  // off the 0.05 grid stays off it
      {0x1697, kNavStandbyWholeUp, "117.95"},     // off the grid, 117.97 is still above the top
      {0x0803, kNavStandbyWholeDown, "108.00"},   // and 107.03 below the bottom
      {0x1800, kNavStandbyWholeDown, "117.00"},   // from above the range a decrease still steps
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shows);
    HostedGauge host;
    StartRadio(host);
    Simulator(host, c.standby, 0, 0.0, 0);
    ClickArea(host, kNavSwap);
    ClickArea(host, c.area);
    host.Step();
    EXPECT_EQ(host.Text(kNavStandby), c.shows);
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  }
}

TEST(RadioAreas, NavKnobWrapsAndShowsItsNumberUntilTheNextCycle) {
  struct Case {
    uint32_t active;
    int area;
    uint32_t sent;
    const char *number;
  } cases[] = {
      {0x0800, kNavKnobDown, 0x1795, "11795"},
      {0x1795, kNavKnobUp, 0x0800, "10800"},
      {0x1030, kNavKnobUp, 0x1035, "11035"},
      {0x0995, kNavKnobUp, 0x1000, "11000"},
      {0x1800, kNavKnobDown, 0x1795, "11795"},
      {0x1790, kNavKnobUp, 0x1795, "11795"},    // one step short of the top does not wrap
      {0x0805, kNavKnobDown, 0x0800, "10800"},  // nor one step above the bottom
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    HostedGauge host;
    StartRadio(host);
    host.panel().SetTokenWord(kTokenNavFrequency, c.active);  // the knob reads the simulator afresh
    size_t sent = host.panel().keyEvents().size();
    EXPECT_EQ(ClickArea(host, c.area), 1);
    EXPECT_EQ(KeysSince(host, sent), (Keys{{kNavSetEvent, c.sent}}));
    EXPECT_EQ(host.Text(kNavActive), c.number);
    host.Step();
    EXPECT_EQ(host.Text(kNavActive).substr(3, 1), ".");  // the frequency is back
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  }
}

TEST(RadioAreas, AdfKnobWrapsWithinTheModesRange) {
  struct Case {
    uint32_t digits, extension;
    double mode;
    int area;
    uint32_t id, value;
  } cases[] = {
      {0x200, 0x001, 1, kAdfKnobDown, kAdfSetFrom1000Event, 0x6999},   // 200.1 to 1699.9
      {0x699, 0x109, 1, kAdfKnobUp, kAdfSetBelow1000Event, 0x2001},    // 1699.9 to 200.1
      {0x999, 0x009, 1, kAdfKnobUp, kAdfSetFrom1000Event, 0x0000},     // 999.9 to 1000.0
      {0x000, 0x100, 1, kAdfKnobDown, kAdfSetBelow1000Event, 0x9999},  // 1000.0 to 999.9
      {0x239, 0x009, 1, kAdfKnobUp, kAdfSetBelow1000Event, 0x2400},
      {0x200, 0x000, 1, kAdfKnobDown, kAdfSetBelow1000Event, 0x1999},  // 200.0 is no wrap point
      {0x000, 0x000, 1, kAdfKnobDown, kAdfSetFrom1000Event, 0x6999},   // nor is 0.0 a way below it
      {0x999, 0x000, 0, kAdfKnobUp, kAdfSetPlainEvent, 0x200},
      {0x200, 0x000, 0, kAdfKnobDown, kAdfSetPlainEvent, 0x999},
      {0x234, 0x105, 0, kAdfKnobUp, kAdfSetPlainEvent, 0x235},  // plain mode ignores the extension
      {0x000, 0x000, 0, kAdfKnobDown, kAdfSetPlainEvent, 0x999},
      // One step short of each wrap end stays inside.
      {0x998, 0x000, 0, kAdfKnobUp, kAdfSetPlainEvent, 0x999},
      {0x201, 0x000, 0, kAdfKnobDown, kAdfSetPlainEvent, 0x200},
      {0x699, 0x108, 1, kAdfKnobUp, kAdfSetFrom1000Event, 0x6999},     // 1699.8 to 1699.9
      {0x200, 0x002, 1, kAdfKnobDown, kAdfSetBelow1000Event, 0x2001},  // 200.2 to 200.1
      // Digits that are no frequency stop at the codec's end, as every
      // other step of the radio does, rather than sending a low value.
      {0x99500, 0x105, 1, kAdfKnobDown, kAdfSetFrom1000Event, 0x9994},
      {0xA0000, 0x105, 1, kAdfKnobDown, kAdfSetFrom1000Event, 0x9994},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.digits) + "/" + std::to_string(c.extension) + " mode " + std::to_string(c.mode) +
                 " area " + std::to_string(c.area));
    HostedGauge host;
    StartRadio(host);
    Simulator(host, 0, c.digits, c.mode, c.extension);
    size_t sent = host.panel().keyEvents().size();
    EXPECT_EQ(ClickArea(host, c.area), 1);
    EXPECT_EQ(KeysSince(host, sent), (Keys{{c.id, c.value}}));
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  }
}

TEST_F(Radio, AdfKnobAndTransferStartFromWhatTheWindowLastSaw) {
  Simulator(host, 0, 0x234, 1.0, 0x105);
  host.panel().SetTokenWord(kTokenAdfDigits, 0x500);  // not yet evaluated
  host.panel().SetTokenWord(kTokenAdfExtension, 0x000);
  ClickArea(host, kAdfKnobUp);
  ClickArea(host, kAdfSwap);
  EXPECT_EQ(KeysSince(host, 0), (Keys{{kAdfSetFrom1000Event, 0x2346}, {kAdfSetBelow1000Event, 0x2001}}));
  host.Step();
  EXPECT_EQ(host.Text(kAdfStandby), "1234.5");
}

// Each case moves the simulator's ADF into the standby with one transfer,
// steps it, and sends it back with a second transfer, whose event shows the
// whole standby state.
TEST(RadioAreas, AdfStandbyStopsAtTheEndsOfItsDigits) {
  struct Case {
    uint32_t digits, extension;
    double mode;
    int area;  // 0: no step
    uint32_t id, value;
  } cases[] = {
      {0x999, 0x009, 1, kAdfStandbyUnitsUp, kAdfSetBelow1000Event, 0x9999},  // 999 + 1 stays 999
      {0x995, 0x000, 1, kAdfStandbyTensUp, kAdfSetBelow1000Event, 0x9990},   // 995 + 10 stops at 999
      {0x950, 0x000, 1, kAdfStandbyHundredsUp, kAdfSetBelow1000Event, 0x9990},
      {0x005, 0x000, 1, kAdfStandbyTensDown, kAdfSetBelow1000Event, 0x0000},  // 005 - 10 gives 000
      {0x050, 0x000, 1, kAdfStandbyHundredsDown, kAdfSetBelow1000Event, 0x0000},
      {0x000, 0x000, 1, kAdfStandbyUnitsDown, kAdfSetBelow1000Event, 0x0000},
      {0x239, 0x000, 1, kAdfStandbyUnitsUp, kAdfSetBelow1000Event, 0x2400},  // carries as addition does
      {0x305, 0x000, 1, kAdfStandbyTensDown, kAdfSetBelow1000Event, 0x2950},
      {0x234, 0x109, 1, kAdfStandbyTenthsUp, kAdfSetFrom1000Event, 0x2349},    // tenths 9 + 1 stays 9
      {0x234, 0x100, 1, kAdfStandbyTenthsDown, kAdfSetFrom1000Event, 0x2340},  // tenths 0 - 1 stays 0, mark kept
      {0x234, 0x000, 1, kAdfStandbyTenthsDown, kAdfSetBelow1000Event, 0x2340},
      {0x234, 0x103, 1, kAdfStandbyTenthsUp, kAdfSetFrom1000Event, 0x2344},
      {0x234, 0x103, 1, kAdfStandbyTenthsDown, kAdfSetFrom1000Event, 0x2342},
      {0x234, 0x005, 1, kAdfStandbyMarkUp, kAdfSetFrom1000Event, 0x2345},
      {0x234, 0x105, 1, kAdfStandbyMarkUp, kAdfSetFrom1000Event, 0x2345},  // setting again keeps it
      {0x234, 0x105, 1, kAdfStandbyMarkDown, kAdfSetBelow1000Event, 0x2345},
      {0x234, 0x005, 1, kAdfStandbyMarkDown, kAdfSetBelow1000Event, 0x2345},  // clearing again keeps it clear
      {0x000, 0x100, 1, kAdfStandbyMarkDown, kAdfSetBelow1000Event, 0x0000},  // 1000.0 clears to 000.0
      {0x1050, 0x000, 0, 0, kAdfSetPlainEvent, 0x1050},                       // plain transfer sends it whole
      {0x1050, 0x000, 0, kAdfStandbyUnitsDown, kAdfSetPlainEvent, 0x999},     // a fourth digit is out of range
      {0x234, 0x105, 0, kAdfStandbyTenthsUp, kAdfSetPlainEvent, 0x234},       // plain mode keeps the digits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.digits) + "/" + std::to_string(c.extension) + " area " + std::to_string(c.area));
    HostedGauge host;
    StartRadio(host);
    Simulator(host, 0, c.digits, c.mode, c.extension);
    ClickArea(host, kAdfSwap);
    if (c.area) {
      EXPECT_EQ(ClickArea(host, c.area), 1);
    }
    size_t sent = host.panel().keyEvents().size();
    ClickArea(host, kAdfSwap);
    EXPECT_EQ(KeysSince(host, sent), (Keys{{c.id, c.value}}));
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  }
}

// Before the first cycle the ADF cache holds its load values, whatever the
// simulator holds: digits 0, extension 0, plain mode.
TEST(RadioAtLoad, AdfKnobAndTransferBeforeTheFirstCycleUseTheEmptyCache) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("KORV_NAV_ADF"))) << host.violations().front();
  host.Start();
  host.panel().SetTokenWord(kTokenAdfDigits, 0x500);
  host.panel().SetToken(kTokenAdfMode, 1.0);
  host.panel().SetTokenWord(kTokenAdfExtension, 0x105);
  EXPECT_EQ(ClickArea(host, kAdfKnobUp), 1);
  EXPECT_EQ(ClickArea(host, kAdfSwap), 1);
  EXPECT_EQ(KeysSince(host, 0), (Keys{{kAdfSetPlainEvent, 0x001}, {kAdfSetPlainEvent, 0x200}}));
  host.Step();  // now extended: the standby shows the cache's digits and extension
  EXPECT_EQ(host.Text(kAdfStandby), " 000.0");
  EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

// What a transfer takes into the standby, shown after the simulator changes
// something the gauge has not seen yet.
TEST(RadioAreas, TransfersTakeTheWholeActiveFrequency) {
  struct Case {
    const char *wrong;
    uint32_t nav, adfDigits, adfExtension;
    double mode;
    uint32_t navNow;  // token 27 after the cycle, before the click
    int area;
    Keys keys;
    double modeAfter;
    int text;
    const char *shows;
  } cases[] = {
      {"the NAV transfer kept the frequency of the last cycle",
       0x1030,
       0,
       0,
       0.0,
       0x1150,
       kNavSwap,
       {{kNavSetEvent, 0x0800}},
       0.0,
       kNavStandby,
       "111.50"},
      {"the plain-mode ADF transfer left the extension behind",
       0,
       0x234,
       0x105,
       0.0,
       0,
       kAdfSwap,
       {{kAdfSetPlainEvent, 0x200}},
       1.0,
       kAdfStandby,
       "1234.5"},
      {"the extended-mode ADF transfer lost a word",
       0,
       0x350,
       0x002,
       1.0,
       0,
       kAdfSwap,
       {{kAdfSetBelow1000Event, 0x2001}},
       1.0,
       kAdfStandby,
       " 350.2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wrong);
    HostedGauge host;
    StartRadio(host);
    Simulator(host, c.nav, c.adfDigits, c.mode, c.adfExtension);
    host.panel().SetTokenWord(kTokenNavFrequency, c.navNow);
    size_t sent = host.panel().keyEvents().size();
    EXPECT_EQ(ClickArea(host, c.area), 1);
    EXPECT_EQ(KeysSince(host, sent), c.keys);
    host.panel().SetToken(kTokenAdfMode, c.modeAfter);
    host.Step();
    EXPECT_EQ(host.Text(c.text), c.shows);
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  }
}

TEST_F(Radio, IdentClicksChangeOnlyTheHiddenBit) {
  struct Case {
    int area, element;
  } cases[] = {{kNavIdent, kNavIdentElement}, {kAdfIdent, kAdfIdentElement}};
  for (const Case &c : cases) {
    const uint32_t declared = host.elements()[c.element]->imageFlags;
    ClickArea(host, c.area);
    EXPECT_EQ(host.elements()[c.element]->imageFlags, declared & ~kHiddenBit) << c.area;
    ClickArea(host, c.area);
    EXPECT_EQ(host.elements()[c.element]->imageFlags, declared) << c.area;
  }
}

TEST_F(Radio, IdentKnobsToggleTheirImageAndSendEveryClick) {
  ClickArea(host, kNavIdent);
  host.Step();
  EXPECT_TRUE(Shown(host, kNavIdentElement));
  EXPECT_FALSE(Shown(host, kAdfIdentElement));
  ClickArea(host, kAdfIdent);
  ClickArea(host, kNavIdent);
  host.Step();
  EXPECT_FALSE(Shown(host, kNavIdentElement));
  EXPECT_TRUE(Shown(host, kAdfIdentElement));
  EXPECT_EQ(KeysSince(host, 0), (Keys{{kNavIdentEvent, 0}, {kAdfIdentEvent, 0}, {kNavIdentEvent, 0}}));
}

TEST_F(Radio, BadHostValuesNeverOverrunOrCrash) {
  struct Case {
    uint32_t nav, digits, extension;
    double mode;
  } cases[] = {
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, kNaN}, {0xFFFFF, 0xFFFFF, 0xFFFFF, 1e300},
      {0xA0000, 0xF9999, 0xF0F0F, -kInf},         {0x80000000, 0x80000000, 0x80000000, 1.0},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0.0},  {0x99999, 0x99999, 0x99999, kInf},
  };
  for (const Case &c : cases) {
    Simulator(host, c.nav, c.digits, c.mode, c.extension);
    // Bring the values into the standby too, then work every area twice.
    ClickArea(host, kNavSwap);
    ClickArea(host, kAdfSwap);
    for (int round = 0; round < 2; ++round) {
      for (int area = 1; area <= 32; ++area) {
        EXPECT_EQ(ClickArea(host, area), 1) << area;
        host.Step();
      }
    }
  }
  // The NAV knob's number at its longest: six digits and the zero byte.
  Simulator(host, 0xFFFFF, 0, 0.0, 0);
  ClickArea(host, kNavKnobDown);
  EXPECT_EQ(host.Text(kNavActive), "176660");
  host.Step();
}

}  // namespace
