// What a panel designer gets wrong while every line of the file is valid:
// each mistake in a small panel of its own, and exactly its warning, at its
// line, from `panel --check`; the same warnings on every load; and the
// window idents of a panel holding in its scripts.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <string>

#include "gaugehost_run.h"

namespace {

const char kStarter[] = "mox_jetstarter!MOX Jet Engine 3 Starter";
const char kPump[] = "mox_fuelpump!MOX Jet Engine 3 Fuel Pump";
const char kPower[] = "engine3_power!engine3_power";
const char kMaster[] = "Vantor.avmaster!Vantor.avmaster.gau";
const char kFuel[] = "Vantor.fuel-l!Vantor.fuel";

std::string Window(const std::string &keys) { return "[Window00]\nsize_mm=640,400\nident=10\n" + keys; }

size_t Count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PanelCheck, EachMistakeGetsItsOwnWarningAtItsLine) {
  const std::string power = std::string("gauge00=") + kPower + ", 200, 200\n";
  struct Case {
    const char *wrong;  // what a designer would miss if the check failed
    std::string panel;
    std::string warning;  // after "warning: p.cfg:"; empty for none
  } cases[] = {
      {"a switch listed before the power panel it binds stays dark",
       Window(std::string("gauge00=") + kStarter + ", 10, 10\ngauge01=" + kPower + ", 200, 200\n"),
       std::string("4: ") + kStarter + " binds \"start3_light\" as it starts, before " + kPower +
           " (line 5) registers it, so it never finds it; list engine3_power before it"},
      {"a switch without any power panel stays dark", Window(std::string("gauge00=") + kPump + ", 10, 10\n"),
       std::string("4: ") + kPump +
           " binds \"pump3_light\" and \"pump3_ok\", which no gauge of the panel registers; add the gauge that does "
           "(gaugehost info MODULE shows what a gauge registers)"},
      {"a button for a window the panel lacks shows nothing", Window(std::string("gauge00=") + kMaster + ", 10, 10\n"),
       std::string("4: ") + kMaster +
           ": its area 0 (at 11, 35) shows and hides window ident 50, which the panel has not got; give the window "
           "it is for ident=50"},
      {"a gauge placed off its window is never seen", Window(power + "gauge01=" + kFuel + ", 640, 0, 100, 100\n"),
       std::string("5: ") + kFuel +
           " (drawn at 640, 0 to 740, 100) lies wholly outside its window [Window00] (640 x 400): it is never seen or "
           "clicked"},
      {"a gauge over its window's edge is cut", Window(power + "gauge01=" + kFuel + ", 600, -1, 100, 100\n"),
       std::string("5: ") + kFuel +
           " (drawn at 600, -1 to 700, 99) reaches outside its window [Window00] (640 x 400): the part outside is cut "
           "off"},
      {"a misspelt gauge key drops the gauge", Window(power + "guage01=" + kMaster + ", 10, 10\n"),
       "5: unknown key 'guage01' in [Window00] is not read; did you mean 'gauge01'?"},
      {"a misspelt window key leaves the window as it was", Window("visble=0\n"),
       "4: unknown key 'visble' in [Window00] is not read; did you mean 'visible'?"},
      {"a misspelt title key leaves the window untitled", "[Window Titles]\nWindw00=Main\n" + Window(""),
       "2: unknown key 'Windw00' in [Window Titles] is not read; did you mean 'window00'?"},
      {"a misspelt window section drops the window and its gauges", "[Windw01]\nsize_mm=10\n" + Window(""),
       "1: unknown section [Windw01] is not read; did you mean [Window01]?"},
      {"a module written with its suffix is not what the simulator looks for",
       Window("gauge00=engine3_power.gau!engine3_power, 200, 200\n"),
       "4: module 'engine3_power.gau' is written with its '.gau', which a gauge line leaves out; drop it: "
       "'engine3_power!engine3_power'"},
      {"a panel wired right is said to be",
       "[Window Titles]\nWindow00=Main\nWindow01=Radio\n" +
           Window(power + "gauge01=" + kStarter + ", 342, 228\ngauge02=" + kPump + ", 418, 228\ngauge03=" + kMaster +
                  ", 587, 319\nwindow_pos=0,0 ; another program's key\n") +
           "[Window01]\nsize_mm=501,154\nvisible=0\nident=50\ngauge00=KORV_NAV_ADF!KORV_NAV_ADF, 0, 0\n",
       ""},
  };
  for (const Case &c : cases) {
    TestFolder folder;
    const std::string cfg = folder.Write("p.cfg", c.panel);
    GaugehostResult r = RunGaugehost(folder, "panel '" + cfg + "' --check");
    if (c.warning.empty()) {
      EXPECT_EQ(r.status, 0) << c.wrong << "\n" << r.err;
      EXPECT_EQ(r.out, cfg + ": no problems found\n") << c.wrong;
      EXPECT_EQ(Count(r.err, "warning:"), 0u) << c.wrong << "\n" << r.err;
    } else {
      EXPECT_EQ(r.status, 1) << c.wrong << "\n" << r.err;
      EXPECT_NE(r.err.find("warning: " + cfg + ":" + c.warning + "\n"), std::string::npos) << c.wrong << "\n" << r.err;
      EXPECT_EQ(Count(r.err, "warning:"), 1u) << c.wrong << "\n" << r.err;
      EXPECT_EQ(r.out, "") << c.wrong;
    }
  }
}

// Loading is where the warnings are said, so drawing the panel and a
// script's panel line say them too, without failing for them.
TEST(PanelCheck, EveryLoadSaysTheWarnings) {
  TestFolder folder;
  const std::string cfg = folder.Write(
      "p.cfg", Window(std::string("gauge00=") + kStarter + ", 10, 10\ngauge01=" + kPower + ", 200, 200\n"));
  const std::string script = folder.Write("s.txt", "panel p.cfg\ntick 1\n");
  const std::string warning = "warning: " + cfg + ":4: " + kStarter + " binds \"start3_light\" as it starts";
  GaugehostResult drawn = RunGaugehost(folder, "panel '" + cfg + "' --out '" + folder.path.string() + "'");
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_NE(drawn.err.find(warning), std::string::npos) << drawn.err;
  GaugehostResult run = RunGaugehost(folder, "run '" + script + "' --out '" + folder.path.string() + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(script + ":1: " + warning), std::string::npos) << run.err;
}

// In a panel a window ident names one of its windows: a button for another
// is said when pressed, a script asking about another is wrong, and a
// snapshot of a hidden window says it is not what a pilot would see.
TEST(PanelCheck, AScriptsWindowsAreThePanels) {
  struct Case {
    const char *wrong;
    const char *lines;  // after the panel line and a press of the avionics master
    int status;
    const char *err;  // found in standard error
  } cases[] = {
      {"a press of a button for a missing window passes unsaid", "", 0,
       "s.txt:2: warning: Vantor.avmaster!Vantor.avmaster.gau: TogglePanelWindow(50): the panel has no window with "
       "ident 50, so nothing is shown or hidden"},
      {"a missing window is expected open and passes", "expect window 50 open\n", 2,
       "s.txt:4: expect window: the panel has no window with ident 50 (its windows' idents: 10, 60)"},
      {"a missing window is printed as open", "print window 50\n", 2,
       "s.txt:4: print window: the panel has no window with ident 50"},
      {"a hidden window's snapshot looks like its state", "snapshot 1 hidden.png\n", 0,
       "s.txt:4: warning: snapshot of window \"1\": the window is hidden, so the picture is its background without its "
       "gauges"},
  };
  for (const Case &c : cases) {
    TestFolder folder;
    folder.Write("p.cfg", Window(std::string("gauge00=") + kMaster + ", 0, 0\n") +
                              "[Window01]\nsize_mm=100\nvisible=0\nident=60\n");
    const std::string script = folder.Write("s.txt", std::string("panel p.cfg\nclick 0 11 35\ntick 1\n") + c.lines);
    GaugehostResult r = RunGaugehost(folder, "run '" + script + "' --out '" + folder.path.string() + "'");
    EXPECT_EQ(r.status, c.status) << c.wrong << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.wrong << "\n" << r.err;
  }
}

}  // namespace

#endif
