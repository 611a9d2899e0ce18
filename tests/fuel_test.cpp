// The fuel quantity dial as the host drives it: needles on their scales,
// readouts cut to tenths and saturated, a declaration the host can walk, and
// no reaction to clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const int32_t kMainToken = 291, kAuxToken = 293;
const double kMainNeedleFactor = 0.002771578445398;
const double kMainReadoutFactor = 2.771578445398e-06;
const double kAuxNeedleFactor = 3.553954875428e-04;
const double kAuxReadoutFactor = 3.553954875428e-07;

// Element order of the host's walk: the dial, then its children.
enum { kDial, kMainNeedle, kMainReadout, kAuxNeedle, kAuxReadout };

// A product rounded to double even on an x87 build of the tests.
double Times(double a, double b) {
  volatile double p = a * b;
  return p;
}

// A quantity whose product with `factor` is exactly `product`, so that a case
// states the very value the gauge computes. Non-finite products are fed as
// they are.
double QuantityFor(double product, double factor) {
  if (!std::isfinite(product)) return product;
  double q = product / factor;
  for (int i = 0; i < 16 && Times(q, factor) != product; ++i)
    q = std::nextafter(q, Times(q, factor) < product ? kInf : -kInf);
  return q;
}

// The largest quantity whose product with `factor` lies below `product`.
double QuantityJustBelow(double product, double factor) {
  double q = QuantityFor(product, factor);
  while (Times(q, factor) >= product) q = std::nextafter(q, -kInf);
  return q;
}

// Pointers and doubles in the packed records may sit off their natural
// alignment in the 64-bit build: copy them before a check binds a reference.
template <typename T>
T Copy(T value) {
  return value;
}

bool SameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

class FuelGauge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Load(ModulePath("Vantor.fuel-l"))) << host.violations().front();
    host.Start();
  }
  void TearDown() override { EXPECT_TRUE(host.violations().empty()) << host.violations().front(); }

  const GaugeElement *Element(int n) const { return host.elements().at(n); }
  const NeedleElement *Needle(int n) const { return reinterpret_cast<const NeedleElement *>(Element(n)); }
  const StringElement *String(int n) const { return reinterpret_cast<const StringElement *>(Element(n)); }
  double Last(int n) const { return host.LastValue(Element(n)).value_or(-12345.0); }

  HostedGauge host;
};

/* ---- Readouts ------------------------------------------------------------ */

struct ReadoutCase {
  const char *what;
  double readout;  // the quantity times the readout factor
  const char *text;
  double returned;  // the readout value after its upper limit
};

void CheckReadouts(HostedGauge &host, int32_t token, double factor, size_t textIndex, int element,
                   const std::vector<ReadoutCase> &cases) {
  for (const ReadoutCase &c : cases) {
    double quantity = QuantityFor(c.readout, factor);
    // Cases that return their own value must reach it exactly.
    if (std::isfinite(c.readout) && c.readout == c.returned) ASSERT_EQ(Times(quantity, factor), c.readout) << c.what;
    host.panel().SetToken(token, quantity);
    host.Step();
    EXPECT_EQ(host.Text(textIndex), c.text) << c.what;
    auto returned = host.LastValue(host.elements().at(element));
    ASSERT_TRUE(returned.has_value()) << c.what;
    EXPECT_TRUE(SameValue(*returned, c.returned)) << c.what << ": returned " << *returned;
  }
}

TEST_F(FuelGauge, MainReadoutShowsThousandsCutToTenthsAndReturnsTheValueBeforeTheCut) {
  CheckReadouts(host, kMainToken, kMainReadoutFactor, 0, kMainReadout,
                {
                    {"empty", 0.0, "00.0", 0.0},
                    {"leading zero", 7.46, "07.4", 7.46},
                    {"whole thousands", 9.0, "09.0", 9.0},
                    {"tenths cut, never rounded up", 23.99, "23.9", 23.99},
                    // The double 0.3 lies a hair below 0.3; in double
                    // arithmetic its tenths product is exactly 3.
                    {"three tenths in double arithmetic", 0.3, "00.3", 0.3},
                    {"largest the field shows", 99.9, "99.9", 99.9},
                });
}

TEST_F(FuelGauge, MainReadoutAHairBelowATenthShowsTheLowerDigit) {
  double quantity = QuantityJustBelow(12.3, kMainReadoutFactor);
  double readout = Times(quantity, kMainReadoutFactor);
  ASSERT_GT(readout, 12.2999999);
  host.panel().SetToken(kMainToken, quantity);
  host.Step();
  EXPECT_EQ(host.Text(0), "12.2");
  EXPECT_EQ(Last(kMainReadout), readout);
}

TEST_F(FuelGauge, MainReadoutSaturatesOutsideItsField) {
  CheckReadouts(host, kMainToken, kMainReadoutFactor, 0, kMainReadout,
                {
                    {"first value past the field", 100.0, "99.9", 100.0},
                    {"far past the field", 2500.0, "99.9", 2500.0},
                    {"at the upper limit", 25000.0, "99.9", 25000.0},
                    {"past the limit returns the limit", 30000.0, "99.9", 25000.0},
                    {"huge", 1e290, "99.9", 25000.0},
                    {"infinity", kInf, "99.9", 25000.0},
                    {"negative", -0.5, "00.0", -0.5},
                    {"hugely negative", -1e290, "00.0", -1e290},
                    {"minus infinity", -kInf, "00.0", -kInf},
                    {"not a number", kNaN, "00.0", kNaN},
                });
}

TEST_F(FuelGauge, AuxReadoutShowsOneIntegerDigitAndSaturates) {
  CheckReadouts(host, kAuxToken, kAuxReadoutFactor, 1, kAuxReadout,
                {
                    {"empty", 0.0, "0.0", 0.0},
                    {"tenths cut, never rounded up", 4.56, "4.5", 4.56},
                    {"2.9 in double arithmetic", 2.9, "2.9", 2.9},
                    {"largest the field shows", 9.99, "9.9", 9.99},
                    {"first value past the field", 10.0, "9.9", 10.0},
                    {"at the upper limit", 5000.0, "9.9", 5000.0},
                    {"past the limit returns the limit", 6000.0, "9.9", 5000.0},
                    {"infinity", kInf, "9.9", 5000.0},
                    {"negative", -1.0, "0.0", -1.0},
                    {"minus infinity", -kInf, "0.0", -kInf},
                    {"not a number", kNaN, "0.0", kNaN},
                });
}

/* ---- Needles ------------------------------------------------------------- */

struct NeedleCase {
  const char *what;
  double product;  // the quantity times the needle factor
  double value;    // placed on the scale table
};

void CheckNeedle(HostedGauge &host, int32_t token, double factor, int element, const std::vector<NeedleCase> &cases) {
  for (const NeedleCase &c : cases) {
    host.panel().SetToken(token, QuantityFor(c.product, factor));
    host.Step();
    auto value = host.LastValue(host.elements().at(element));
    ASSERT_TRUE(value.has_value()) << c.what;
    EXPECT_EQ(*value, c.value) << c.what;
  }
}

TEST_F(FuelGauge, MainNeedleStaysBetweenEmptyAndTheLimit) {
  CheckNeedle(host, kMainToken, kMainNeedleFactor, kMainNeedle,
              {
                  {"past the limit rests on 25", 30000.0, 25000.0},
                  {"exactly the limit", 25000.0, 25000.0},
                  {"mid-scale passes unchanged", 12345.5, 12345.5},
                  {"empty", 0.0, 0.0},
                  {"negative rests on 0", -100.0, 0.0},
                  {"not a number rests on 0", kNaN, 0.0},
                  {"infinity", kInf, 25000.0},
                  {"minus infinity", -kInf, 0.0},
                  {"huge", 1e290, 25000.0},
              });
}

TEST_F(FuelGauge, AuxNeedleStaysBetweenEmptyAndItsLimit) {
  CheckNeedle(host, kAuxToken, kAuxNeedleFactor, kAuxNeedle,
              {
                  {"past the limit rests on 5", 6000.0, 5000.0},
                  {"exactly the limit", 5000.0, 5000.0},
                  {"mid-scale passes unchanged", 2500.25, 2500.25},
                  {"negative rests on 0", -1.0, 0.0},
                  {"not a number rests on 0", kNaN, 0.0},
                  {"infinity", kInf, 5000.0},
              });
}

// Each needle and readout read their own tank, and a needle value divided by
// 1000 is what its readout shows: the AUX needle is calibrated like MAIN's,
// sweeping 0..5000 as its readout goes 0.0..5.0. Past its limit a needle rests
// while its readout goes on rising.
TEST_F(FuelGauge, NeedleAndReadoutOfEachTankAgree) {
  struct Case {
    double mainNeedle;  // products with the needle factors
    const char *mainText;
    double auxNeedle;
    const char *auxText;
    double mainValue, auxValue;  // where the needles rest
  } cases[] = {
      {0.0, "00.0", 0.0, "0.0", 0.0, 0.0},
      {7460.0, "07.4", 3210.0, "3.2", 7460.0, 3210.0},
      {18250.0, "18.2", 4560.0, "4.5", 18250.0, 4560.0},
      {24990.0, "24.9", 1050.0, "1.0", 24990.0, 1050.0},
      {31234.0, "31.2", 6789.0, "6.7", 25000.0, 5000.0},
  };
  for (const Case &c : cases) {
    host.panel().SetToken(kMainToken, QuantityFor(c.mainNeedle, kMainNeedleFactor));
    host.panel().SetToken(kAuxToken, QuantityFor(c.auxNeedle, kAuxNeedleFactor));
    host.Step();
    EXPECT_EQ(host.Text(0), c.mainText) << c.mainNeedle;
    EXPECT_EQ(host.Text(1), c.auxText) << c.auxNeedle;
    EXPECT_EQ(Last(kMainNeedle), c.mainValue) << c.mainNeedle;
    EXPECT_EQ(Last(kAuxNeedle), c.auxValue) << c.auxNeedle;
  }
}

/* ---- Declaration --------------------------------------------------------- */

TEST_F(FuelGauge, DeclaresTheDialWithFourChildrenInOrder) {
  const GaugeHeader *h = host.header();
  EXPECT_STREQ(h->name, "Vantor.fuel");
  EXPECT_EQ(h->version, 610);
  EXPECT_EQ(h->defaultSize, 57);
  GaugeElement **list = h->elements;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], host.root());
  EXPECT_EQ(list[1], nullptr);  // one root only
  GaugeElement **children = host.root()->children;
  ASSERT_NE(children, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(children[i], Element(i + 1)) << i;
  EXPECT_EQ(children[4], nullptr);
  ASSERT_EQ(host.elements().size(), 5u);  // and the children have none

  struct Expected {
    int32_t kind, bitmap, x, y, offsetX, offsetY;
    uint32_t flags;
  } expected[] = {
      {kStaticImageKind, 4096, 9, 0, 0, 0, 0x1},  // the dial, the only element off the origin
      {kNeedleKind, 8192, 60, 151, 20, 12, 0x3},  // MAIN needle: pivot on the dial, pivot in the bitmap
      {kStringKind, -1, 130, 50, 0, 0, 0x6},      // MAIN readout box
      {kNeedleKind, 8194, 203, 203, 3, 3, 0x3},   // AUX needle
      {kStringKind, -1, 160, 125, 0, 0, 0x6},     // AUX readout box
  };
  for (int i = 0; i < 5; ++i) {
    const GaugeElement *e = Element(i);
    const Expected &x = expected[i];
    EXPECT_EQ(e->kind, x.kind) << i;
    EXPECT_EQ(e->bitmapId, x.bitmap) << i;
    EXPECT_EQ(e->x, x.x) << i;
    EXPECT_EQ(e->y, x.y) << i;
    EXPECT_EQ(e->offsetX, x.offsetX) << i;
    EXPECT_EQ(e->offsetY, x.offsetY) << i;
    EXPECT_EQ(e->imageFlags, x.flags) << i;
    EXPECT_EQ(Copy(e->header), h) << i;
    // One empty failure list shared by every element.
    const FailureRecord *failures = e->failures;
    ASSERT_NE(failures, nullptr) << i;
    EXPECT_EQ(failures, Copy(host.root()->failures)) << i;
    EXPECT_EQ(failures[0].key, 0) << i;
  }
  EXPECT_EQ(Copy(host.linkage()->init), Copy(host.linkage()->deinit));
}

TEST_F(FuelGauge, NeedlesTurnOnSixPointScalesOnTheDialMarks) {
  struct Point {
    int32_t x, y;
    double value;
  };
  struct Expected {
    int element;
    int32_t token, axisX, axisY;
    Point scale[6];
  } expected[] = {
      {kMainNeedle,
       kMainToken,
       111,
       12,
       {{90, 76, 0}, {117, 100, 5000}, {131, 135, 10000}, {131, 169, 15000}, {117, 200, 20000}, {90, 221, 25000}}},
      {kAuxNeedle,
       kAuxToken,
       27,
       3,
       {{183, 165, 0}, {167, 181, 1000}, {162, 200, 2000}, {163, 220, 3000}, {173, 239, 4000}, {193, 248, 5000}}},
  };
  for (const Expected &x : expected) {
    const NeedleElement *n = Needle(x.element);
    EXPECT_EQ(n->source.token, x.token);
    EXPECT_EQ(n->axisX, x.axisX);
    EXPECT_EQ(n->axisY, x.axisY);
    // Either word after the table may serve the host as its entry count.
    EXPECT_EQ(n->scaleCount, 6);
    EXPECT_EQ(n->motion, 6);
    const NonlinearityPoint *scale = n->scale;
    ASSERT_NE(scale, nullptr);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(scale[i].x, x.scale[i].x) << x.element << "/" << i;
      EXPECT_EQ(scale[i].y, x.scale[i].y) << x.element << "/" << i;
      EXPECT_EQ(Copy(scale[i].value), x.scale[i].value) << x.element << "/" << i;
      EXPECT_EQ(Copy(scale[i].unused), 0.0) << x.element << "/" << i;
    }
  }
}

TEST_F(FuelGauge, ReadoutsAreGreenCourierInTheirBoxes) {
  struct Expected {
    int element;
    int32_t token, width, height, length;
  } expected[] = {
      {kMainReadout, kMainToken, 140, 70, 4},
      {kAuxReadout, kAuxToken, 115, 70, 3},
  };
  for (const Expected &x : expected) {
    const StringElement *s = String(x.element);
    EXPECT_EQ(s->sources[0].token, x.token);
    EXPECT_EQ(s->sources[1].token, 0);
    EXPECT_EQ(s->sources[2].token, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Copy(s->sourceCallbacks[i]), nullptr);
    EXPECT_EQ(s->boxWidth, x.width);
    EXPECT_EQ(s->boxHeight, x.height);
    EXPECT_EQ(s->textLength, x.length);
    EXPECT_EQ(s->textColour, 0x00FF00u);
    EXPECT_EQ(s->backgroundColour, 0u);
    EXPECT_EQ(s->highlightColour, 0x5C5C5Cu);
    EXPECT_STREQ(s->fontFace, "Courier New");
    EXPECT_EQ(s->fontWeight, 400);
    EXPECT_EQ(s->charset, 1);
    EXPECT_EQ(s->formatFlags, 0x25u);
    EXPECT_EQ(Copy(s->highlights), nullptr);
  }
}

TEST_F(FuelGauge, LoadsTheDialAndNeedleBitmaps) {
  struct Expected {
    int element, width, height;
  } expected[] = {{kDial, 302, 302}, {kMainNeedle, 112, 25}, {kAuxNeedle, 33, 7}};
  for (const Expected &x : expected) {
    const Bitmap *b = host.BitmapOf(Element(x.element));
    ASSERT_NE(b, nullptr) << x.element;
    EXPECT_EQ(b->width, x.width) << x.element;
    EXPECT_EQ(b->height, x.height) << x.element;
  }
  EXPECT_EQ(host.mouseSize().width, 302);
  EXPECT_EQ(host.mouseSize().height, 302);
  for (const GaugeElement *e : host.elements()) EXPECT_NE(e->bitmapId, 4144);  // carried, unused
}

/* ---- Mouse and lifecycle ------------------------------------------------- */

TEST_F(FuelGauge, CarriesItsHelpOverTheWholeGaugeAndIgnoresClicks) {
  const MouseRect *m = host.mouseList();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[0].kind, kMouseParent);
  EXPECT_EQ(m[0].helpId, 0xA10F);
  EXPECT_EQ(m[0].width, 0);  // the whole gauge
  EXPECT_EQ(Copy(m[0].handler), nullptr);
  EXPECT_EQ(m[1].kind, kMouseEndOfParent);  // no clickable child
  EXPECT_EQ(m[2].kind, kMouseEndOfList);
  EXPECT_TRUE(host.mouseRegistered());

  host.panel().SetToken(kMainToken, QuantityFor(12345.0, kMainNeedleFactor));
  host.panel().SetToken(kAuxToken, QuantityFor(2345.0, kAuxNeedleFactor));
  host.Step();
  for (int y = 0; y < 302; y += 15)
    for (int x = 0; x < 302; x += 15) EXPECT_EQ(host.Click(x, y, 0xFFFFFFFFu), std::nullopt) << x << "," << y;
  host.Step();
  EXPECT_EQ(host.Text(0), "12.3");
  EXPECT_EQ(host.Text(1), "2.3");
  EXPECT_TRUE(host.panel().trace().empty());
  EXPECT_TRUE(host.panel().keyEvents().empty());
}

TEST_F(FuelGauge, KillUnregistersTheMouseListBeforeReleasingTheElements) {
  host.Step();
  host.Kill();
  std::vector<std::string> expected = {"ElementsQuery",      "ElementsInstall", "MouseInstall",     "MouseRegister",
                                       "ElementsInitialize", "ElementsUpdate",  "ElementsGenerate", "ElementsPlot",
                                       "MouseUnregister",    "ElementsKill"};
  EXPECT_EQ(host.CallNames(), expected);  // and no variable binding, reading or key events of its own
}

}  // namespace
