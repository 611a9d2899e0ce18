// The engine-3 switches and their partner in a panel: what counts is the
// order of the file, not the window. The power panel listed earlier in
// another window powers the pump and shows its lights; listed later, even
// in the window that comes first, the pump's lights stay dark, and the
// check says so. The README, the release's README.txt and docs/gauges.md
// give this rule.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <string>

#include "gaugehost_run.h"

namespace {

const char kPowerWindow[] = "[Window01]\nsize_mm=200,200\nident=60\ngauge00=engine3_power!engine3_power, 0, 0\n";
const char kPumpWindow[] =
    "[Window00]\nsize_mm=200,200\nident=10\ngauge00=mox_fuelpump!MOX Jet Engine 3 Fuel Pump, 10, 10\n";

TEST(PartnerOrder, TheFilesOrderCountsNotTheWindow) {
  struct Case {
    const char *wrong;  // what a designer would be told wrongly if it failed
    std::string panel;
    int lit;      // the pump's PUMP OK light after power and pump are switched on
    bool warned;  // --check says the power panel comes too late
  } cases[] = {
      {"a partner listed earlier in another window leaves the switch dark", std::string(kPowerWindow) + kPumpWindow, 1,
       false},
      {"a partner listed later is said to work when it leaves the switch dark", std::string(kPumpWindow) + kPowerWindow,
       0, true},
  };
  for (const Case &c : cases) {
    TestFolder folder;
    const std::string cfg = folder.Write("p.cfg", c.panel);
    GaugehostResult check = RunGaugehost(folder, "panel '" + cfg + "' --check");
    EXPECT_EQ(check.status, c.warned ? 1 : 0) << c.wrong << "\n" << check.err;
    EXPECT_EQ(check.err.find("list engine3_power before it") != std::string::npos, c.warned) << c.wrong;

    // The power rocker's box is 40, 38, 40 x 76 in its gauge; the pump's is
    // the whole gauge, 56 x 94, placed at 10, 10.
    const std::string script = folder.Write("s.txt",
                                            "panel p.cfg\ntick 1\nclick 1 60 76\ntick 2\nclick 0 38 57\ntick 3\n"
                                            "expect named pump3_ok " +
                                                std::to_string(c.lit) + "\n");
    GaugehostResult run = RunGaugehost(folder, "run '" + script + "' --out '" + (folder.path / "out").string() + "'");
    EXPECT_EQ(run.status, 0) << c.wrong << "\n" << run.out << run.err;
  }
}

}  // namespace
#endif
