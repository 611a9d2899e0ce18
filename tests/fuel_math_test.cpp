// The fuel readouts' digits on their own: tenths cut in double arithmetic
// whatever the FPU, and fields that saturate instead of overflowing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fuel_math.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kMax = std::numeric_limits<double>::max();
const double kTiny = std::numeric_limits<double>::denorm_min();

struct DigitsCase {
  const char *what;
  double readout;
  uint32_t whole, tenths;
};

double Below(double x) { return std::nextafter(x, -kInf); }

TEST(FuelMath, MainDigitsCutTheTenthsAndSaturate) {
  const DigitsCase cases[] = {
      {"zero", 0.0, 0, 0},
      {"negative zero", -0.0, 0, 0},
      {"smallest positive", kTiny, 0, 0},
      {"tenths cut, not rounded", 23.99, 23, 9},
      {"a hair below 12.3 shows the lower digit", Below(12.3), 12, 2},
      {"the double 64.3 lies below 64.3", 64.3, 64, 2},
      // The double 0.3 lies below 0.3 too, but its tenths product rounds to
      // exactly 3 in double; x87 extended precision would show 0.2.
      {"0.3 in double arithmetic", 0.3, 0, 3},
      {"1.7 in double arithmetic", 1.7, 1, 7},
      {"largest value the field shows", Below(100.0), 99, 9},
      {"first value past the field", 100.0, 99, 9},
      {"the upper limit", 25000.0, 99, 9},
      {"huge", kMax, 99, 9},
      {"infinity", kInf, 99, 9},
      {"a hair below zero", -kTiny, 0, 0},
      {"negative", -7.5, 0, 0},
      {"minus infinity", -kInf, 0, 0},
      {"not a number", kNaN, 0, 0},
  };
  for (const DigitsCase &c : cases) {
    ReadoutDigits d = MainReadoutDigits(c.readout);
    EXPECT_EQ(d.whole, c.whole) << c.what;
    EXPECT_EQ(d.tenths, c.tenths) << c.what;
  }
}

TEST(FuelMath, AuxDigitsCutTheTenthsAndSaturate) {
  const DigitsCase cases[] = {
      {"zero", 0.0, 0, 0},
      {"tenths cut, not rounded", 4.56, 4, 5},
      {"2.9 in double arithmetic", 2.9, 2, 9},
      {"3.9 in double arithmetic", 3.9, 3, 9},
      {"largest value the field shows", Below(10.0), 9, 9},
      {"first value past the field", 10.0, 9, 9},
      {"a MAIN-sized value", 99.9, 9, 9},
      {"the upper limit", 5000.0, 9, 9},
      {"infinity", kInf, 9, 9},
      {"negative", -0.1, 0, 0},
      {"not a number, sign bit set", -kNaN, 0, 0},
  };
  for (const DigitsCase &c : cases) {
    ReadoutDigits d = AuxReadoutDigits(c.readout);
    EXPECT_EQ(d.whole, c.whole) << c.what;
    EXPECT_EQ(d.tenths, c.tenths) << c.what;
  }
}

// Every tenth of both fields, and its neighbours a hair either side, gives
// digits inside the field; the neighbour above never shows less than the
// tenth itself and the one below never more.
TEST(FuelMath, EveryTenthStaysInItsFieldAndInOrder) {
  for (int k = 0; k < 1000; ++k) {
    double x = k / 10.0;
    ReadoutDigits at = MainReadoutDigits(x);
    ReadoutDigits below = MainReadoutDigits(Below(x));
    ReadoutDigits above = MainReadoutDigits(std::nextafter(x, kInf));
    ASSERT_LE(at.whole, 99u) << x;
    ASSERT_LE(at.tenths, 9u) << x;
    uint32_t shown = at.whole * 10 + at.tenths;
    EXPECT_LE(shown, static_cast<uint32_t>(k)) << "rounded up at " << x;
    EXPECT_GE(shown + 1, static_cast<uint32_t>(k)) << x;
    EXPECT_LE(below.whole * 10 + below.tenths, shown) << x;
    EXPECT_GE(above.whole * 10 + above.tenths, shown) << x;
    if (k < 100) {
      ReadoutDigits aux = AuxReadoutDigits(x);
      EXPECT_EQ(aux.whole * 10 + aux.tenths, shown) << "AUX and MAIN disagree at " << x;
    }
  }
}

struct LimitCase {
  const char *what;
  double product;  // quantity times the factor
  double expected;
};

// The conversions apply their factors; these cases feed the product back
// through the factor so the limits are met exactly.
TEST(FuelMath, NeedleValuesStayOnTheirScale) {
  const LimitCase mainCases[] = {
      {"past the limit", 30000.0, 25000.0},
      {"mid-scale", 12500.0, 12500.0},
      {"empty", 0.0, 0.0},
      {"negative", -5.0, 0.0},
      {"infinity", kInf, 25000.0},
      {"minus infinity", -kInf, 0.0},
      {"not a number", kNaN, 0.0},
  };
  for (const LimitCase &c : mainCases) {
    double v = MainNeedleFromQuantity(c.product / 0.002771578445398);
    EXPECT_NEAR(v, c.expected, 1e-9) << c.what;
  }
  const LimitCase auxCases[] = {
      {"past the limit", 6000.0, 5000.0}, {"mid-scale", 2500.0, 2500.0}, {"negative", -1.0, 0.0},
      {"infinity", kInf, 5000.0},         {"not a number", kNaN, 0.0},
  };
  for (const LimitCase &c : auxCases) {
    double v = AuxNeedleFromQuantity(c.product / 3.553954875428e-04);
    EXPECT_NEAR(v, c.expected, 1e-9) << c.what;
  }
}

TEST(FuelMath, ReadoutValuesKeepOnlyTheirUpperLimit) {
  EXPECT_EQ(MainReadoutFromQuantity(1e300), 25000.0);
  EXPECT_EQ(MainReadoutFromQuantity(kInf), 25000.0);
  EXPECT_EQ(MainReadoutFromQuantity(-kInf), -kInf);
  EXPECT_TRUE(std::isnan(MainReadoutFromQuantity(kNaN)));
  EXPECT_EQ(AuxReadoutFromQuantity(1e300), 5000.0);
  EXPECT_LT(AuxReadoutFromQuantity(-1e6), 0.0);
  EXPECT_TRUE(std::isnan(AuxReadoutFromQuantity(kNaN)));
}

}  // namespace
