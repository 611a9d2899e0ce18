// Numbers as `print` and a failed `expect` show them: plain digits a person
// reads, and text that reads back as the same double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "number_text.h"

namespace {

TEST(NumberText, PlainDigitsThatReadBackExactly) {
  struct Case {
    double value;
    const char *exact;
    const char *readable;
  } cases[] = {
      {12300, "12300", "12300"},  // not 1.23e+04, the shortest %g that reads back
      {8100, "8100", "8100"},     // not 8.1e+03
      {-0.5, "-0.5", "-0.5"},
      {0.0025, "0.0025", "0.0025"},
      {0, "0", "0"},
      {-0.0, "-0", "-0"},
      {1e-6, "0.000001", "0.000001"},
      {1e-7, "1e-07", "1e-07"},  // an exponent where plain digits are long
      {1e15, "1e+15", "1e+15"},
      {123456789012345, "123456789012345", "123456789012345"},  // a whole number stays whole
      {0.1 + 0.2, "0.30000000000000004", "0.3 (exactly 0.30000000000000004)"},
      {52.300000000000004, "52.300000000000004", "52.3 (exactly 52.300000000000004)"},
      {2.0 / 3.0, "0.6666666666666666", "0.666666667 (exactly 0.6666666666666666)"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308",
       "1.79769313e+308 (exactly 1.7976931348623157e+308)"},
      {std::numeric_limits<double>::denorm_min(), "5e-324", "5e-324"},
      {std::nan(""), "nan", "nan"},
      {-std::numeric_limits<double>::infinity(), "-inf", "-inf"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ExactNumber(c.value), c.exact);
    EXPECT_EQ(ReadableNumber(c.value), c.readable);
    if (!std::isnan(c.value)) EXPECT_EQ(std::strtod(ExactNumber(c.value).c_str(), nullptr), c.value) << c.exact;
  }
}

}  // namespace
