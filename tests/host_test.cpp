// The host's own strictness: what it reports instead of crashing.
#include <gtest/gtest.h>

#include "module_path.h"
#include "panel_host.h"

namespace {

TEST(Host, MissingModuleIsReportedNotFatal) {
  PanelHost host;
  EXPECT_FALSE(host.Load(ModulePath("no-such-module")));
  ASSERT_EQ(host.violations().size(), 1u);
  EXPECT_NE(host.violations()[0].find("cannot load"), std::string::npos);
  host.Step();  // driving an empty host is reported too
  EXPECT_GT(host.violations().size(), 1u);
}

TEST(Host, RoutinesOutOfOrderAreReported) {
  PanelHost host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  host.Update();  // before install
  ASSERT_FALSE(host.violations().empty());
  EXPECT_NE(host.violations()[0].find("out of lifecycle order"), std::string::npos);
}

TEST(Host, TickCounterIsToken1AndWraps) {
  PanelHost host;
  host.SetToken(1, 4294967295.0);
  EXPECT_EQ(host.tick(), 4294967295u);
  host.SetToken(1, 4294967296.0 + 5);
  EXPECT_EQ(host.tick(), 5u);
  host.SetToken(1, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(host.tick(), 0u);
}

TEST(Host, TraceIsJsonLines) {
  std::vector<TraceEvent> trace = {{3, "key", "", 65940, 0, ""},
                                   {4, "named", "start3_light", 0, 1, ""},
                                   {5, "window", "", 50, 1, ""}};
  EXPECT_EQ(TraceToJsonLines(trace),
            "{\"tick\":3,\"kind\":\"key\",\"id\":65940,\"value\":0}\n"
            "{\"tick\":4,\"kind\":\"named\",\"name\":\"start3_light\",\"value\":1}\n"
            "{\"tick\":5,\"kind\":\"window\",\"id\":50,\"open\":true}\n");
}

}  // namespace
