// The thread that runs the modules computes as the simulator's does. Every
// Windows thread starts at 53-bit x87 precision, but the 32-bit runtime of
// the Windows builds starts its main thread at 64 bits, where a module's
// readouts and deadlines can round otherwise. Natively, and on 64-bit
// Windows, the arithmetic is SSE's: 53 bits always.
#include <gtest/gtest.h>

#include "hosted_gauge.h"
#include "module_path.h"

TEST(ModuleThread, ComputesAtTheWindowsThreadsPrecisionOnceAModuleIsLoaded) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  volatile double one = 1, tiny = 0x1p-60;
  const double sum = one + tiny - one;  // in one x87 register on a 32-bit build
  EXPECT_EQ(sum, 0.0) << "the sum kept bits past a double's 53";
}
