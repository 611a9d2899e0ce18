// The frame every module shares: how the routines reach the host's services.
// Driven through the avionics master, the gauge that adds nothing to them.
#include <gtest/gtest.h>

#include <algorithm>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel.h"

namespace {

TEST(Frame, RoutinesForwardToTheServicesInOrder) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  host.Start();
  host.Step();
  host.Kill();
  // Start yields the first five calls, one Step yields update, generate and plot, and Kill
  // unregisters the mouse before the elements are killed.
  std::vector<std::string> expected = {"ElementsQuery",      "ElementsInstall", "MouseInstall",     "MouseRegister",
                                       "ElementsInitialize", "ElementsUpdate",  "ElementsGenerate", "ElementsPlot",
                                       "MouseUnregister",    "ElementsKill"};
  EXPECT_EQ(host.CallNames(), expected);
  // The streamed message is built only when the check fails, so front() is read only on a
  // non-empty list.
  EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

TEST(Frame, MouseInstallGetsTheRootImageSizeReadAfterElementsInstall) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  host.Start();
  auto it = std::find_if(host.calls().begin(), host.calls().end(),
                         [](const ServiceCall &c) { return c.op == "MouseInstall"; });
  ASSERT_NE(it, host.calls().end());
  // The second argument points 4 bytes into the root image record rather than holding the size
  // itself.
  EXPECT_EQ(it->arg2, reinterpret_cast<uintptr_t>(host.RootImageRecord()) + 4);
  EXPECT_EQ(host.mouseSize().width, 53);
  EXPECT_EQ(host.mouseSize().height, 81);
}

TEST(Frame, EveryCallReadsTheTableAddressAfresh) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  host.Start();
  // Clearing the log leaves only the calls made after the table switch.
  host.panel().ClearLog();
  host.UseAlternateTable();
  host.Step();
  host.Click(20, 45);
  ASSERT_FALSE(host.calls().empty());
  // Each call must carry table 1, the alternate, so no routine may keep the address it saw at
  // Start.
  for (const ServiceCall &c : host.calls()) EXPECT_EQ(c.table, 1) << c.op;
  // The click at 20,45 lands on the avionics master's button, which opens window 50.
  EXPECT_TRUE(host.panel().WindowOpen(50));
}

TEST(Frame, ExportedRecordsHoldTheirDeclaredValues) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  const GaugeLinkage *l = host.linkage();
  EXPECT_EQ(l->moduleId, 0x13);
  EXPECT_EQ(l->flags, 0u);
  EXPECT_EQ(l->gauges[1], nullptr);
  const GaugeImportTable *t = host.importTable();
  EXPECT_EQ(t->entries[0].id, 0x0F);
  EXPECT_NE(t->entries[0].table, nullptr);  // the host wrote it at load
  // A zero id with a null table ends the import list after its single entry.
  EXPECT_EQ(t->entries[1].id, 0);
  EXPECT_EQ(t->entries[1].table, nullptr);
}

TEST(Frame, ReloadStartsFromTheDeclaredState) {
  HostedGauge host;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
    // Checked before Start in every round, so an earlier run that set the image must not leave it
    // set for the next load.
    EXPECT_EQ(reinterpret_cast<StaticImageElement *>(host.root())->image, nullptr);
    host.Start();
    host.Step(3);
    host.Unload();
  }
  EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

}  // namespace
