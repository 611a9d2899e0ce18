// The engine-3 gauges' tick deadlines: every double the host may hand over
// gives a defined 32-bit deadline, and only an exact tick fires one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../engine3/deadline.h"

namespace {

// Table-driven checks of DeadlineAfter and DeadlineFires, each case labelled so a failure names
// it. A deadline is the tick truncated toward zero, plus the delay, reduced modulo 2^32. NaN and
// infinities give kNoDeadline. A result that lands on all bits set equals kNoDeadline, so it never
// fires.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2^63 is exact in a double. At that size doubles are 2048 apart, so adding 4096 stays exact and
// gives low 32 bits of 4096.
const double k2to63 = 9223372036854775808.0;

// Example: 4294967290 + 9 = 4294967299, which is 3 after dropping 2^32. Also -5.5 truncates to -5,
// which wraps to 0xFFFFFFFB.
TEST(Deadline, IsTheWholeTickPlusTheDelayWrappedTo32Bits) {
  struct Case {
    const char *what;
    double tick;
    uint32_t delay;
    uint32_t expected;
  } cases[] = {
      {"plain", 1000, 9, 1009},
      {"fraction truncated", 1000.75, 102, 1102},
      {"tick 0", 0, 48, 48},
      {"wraps past 2^32 like the counter", 4294967290.0, 9, 3},
      {"lands on all bits set", 4294967286.0, 9, kNoDeadline},
      {"negative wraps", -1, 0, 0xFFFFFFFFu},
      {"negative truncated toward zero", -5.5, 0, 0xFFFFFFFBu},
      {"small negative fraction", -0.5, 0, 0},
      {"above 2^32", 4294967296.0 + 5, 0, 5},
      {"2^52 + 1", 4503599627370497.0, 0, 1},
      {"2^63 has no low bits", k2to63, 0, 0},
      {"2^63 + 4096", k2to63 + 4096.0, 0, 4096},
      {"-(2^63 + 4096)", -(k2to63 + 4096.0), 0, 0u - 4096u},
      {"2^64", 18446744073709551616.0, 9, 0},
      {"huge", 1e300, 102, 0},
      {"largest double", std::numeric_limits<double>::max(), 0, 0},
      {"lowest double", std::numeric_limits<double>::lowest(), 0, 0},
      {"NaN names no tick", kNaN, 9, kNoDeadline},
      {"infinity names no tick", kInf, 9, kNoDeadline},
      {"minus infinity names no tick", -kInf, 9, kNoDeadline},
  };
  for (const Case &c : cases) EXPECT_EQ(DeadlineAfter(c.tick, c.delay), c.expected) << c.what;
}

// The tick is not wrapped. Deadline 3 fires at tick 3.0 but not at 4294967299.0, and -0.0 counts
// as tick 0.
TEST(Deadline, FiresOnlyAtExactlyItsTick) {
  struct Case {
    const char *what;
    Deadline deadline;
    double tick;
    bool fires;
  } cases[] = {
      {"its tick", 1009, 1009.0, true},
      {"a tick later", 1009, 1010.0, false},
      {"a fraction off", 1009, 1009.5, false},
      {"tick 0 as -0", 0, -0.0, true},
      {"a wrapped deadline at its low tick", 3, 3.0, true},
      {"a wrapped deadline beyond 2^32", 3, 4294967299.0, false},
      {"NaN never", 1009, kNaN, false},
      {"none never, even at all bits set", kNoDeadline, 4294967295.0, false},
  };
  for (const Case &c : cases) EXPECT_EQ(DeadlineFires(c.deadline, c.tick) != 0, c.fires) << c.what;
}

}  // namespace
