// Several gauges in one panel, as the simulator runs them: placed by a panel
// file, sharing the simulator's state, shown and hidden by window, clicked
// where they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel.h"
#include "panel_layout.h"
#include "panel_render.h"
#include "renderer.h"
#include "sim_tokens.h"
#include "temp_folder.h"

namespace {

// The click flag that every ClickAt call in this file passes.
const uint32_t kClick = 0x20000000u;

std::string DemoPanel() { return std::string(GAUGE_SOURCE_DIR) + "/panels/demo/panel.cfg"; }
// The fixtures folder sits beside the module folder, one level up from GAUGE_MODULE_DIR.
std::string FixtureDir() { return std::string(GAUGE_MODULE_DIR) + "/../fixtures"; }

std::string WritePanel(const TempFolder &folder, const std::string &name, const std::string &text) {
  return folder.Write(name, text);
}

// The call log keeps every call since it was last cleared, so a check of one step needs ClearLog
// before that step.
bool HasGaugeUpdate(const HostedGauge &host) {
  for (const ServiceCall &call : host.calls())
    if (call.op == "ElementsUpdate") return true;
  return false;
}

// Loads the demo panel once per test and keeps pointers to the avionics master and the radio. If a
// module is listed twice, the later entry wins. The pointers point into layout.gauges and stay
// valid only while that vector is left unchanged.
struct DemoPanelTest : testing::Test {
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadPanel(DemoPanel(), GAUGE_MODULE_DIR, &panel, &layout, &error, nullptr)) << error;
    for (const PlacedGauge &g : layout.gauges) {
      if (g.place.module == "Vantor.avmaster") avmaster = &g;
      if (g.place.module == "KORV_NAV_ADF") radio = &g;
    }
    // A failed ASSERT in SetUp ends the test before its body runs, so the body can dereference
    // both pointers.
    ASSERT_TRUE(avmaster && radio);
  }
  void TearDown() override {
    // Every test must end with no violation. The streamed message, and with it front(), is
    // evaluated only when the expectation fails, that is, when the list is not empty.
    std::vector<std::string> violations = panel.Violations();
    EXPECT_TRUE(violations.empty()) << violations.front();
  }
  /* Clicks the avionics master's button where the window shows it. */
  void PressAvionicsMaster() {
    // (24, 48) is the button's centre within the gauge at its own size. Adding the gauge's place
    // gives the window point where it is drawn.
    WindowClick click =
        ClickAt(layout, &panel, avmaster->window, avmaster->place.x + 24, avmaster->place.y + 48, kClick);
    ASSERT_EQ(click.hit.gauge, avmaster);
    ASSERT_TRUE(click.handled);
  }

  Panel panel;
  PanelLayout layout;
  const PlacedGauge *avmaster = nullptr;
  const PlacedGauge *radio = nullptr;
};

TEST_F(DemoPanelTest, TheAvionicsMasterShowsAndHidesTheRadioWindow) {
  const size_t radioWindow = radio->window;
  EXPECT_FALSE(layout.WindowShown(panel, radioWindow)) << "the radio window starts hidden";
  // No log is cleared before this step. Anything the radio logged since load would count here.
  panel.Step();
  EXPECT_FALSE(HasGaugeUpdate(*radio->host)) << "a gauge of a hidden window ran";

  PressAvionicsMaster();
  EXPECT_TRUE(layout.WindowShown(panel, radioWindow));
  // Clearing now means only the next step's calls are checked.
  radio->host->panel().ClearLog();
  panel.Step();
  EXPECT_TRUE(HasGaugeUpdate(*radio->host)) << "the shown radio did not run";
  EXPECT_EQ(radio->host->Text(0).empty(), false) << "the radio's windows show nothing";

  PressAvionicsMaster();
  EXPECT_FALSE(layout.WindowShown(panel, radioWindow)) << "a second press must hide the window again";
  radio->host->panel().ClearLog();
  panel.Step();
  EXPECT_FALSE(HasGaugeUpdate(*radio->host));
}

TEST_F(DemoPanelTest, TheSimulatorsStateReachesTheGaugeThatReadsIt) {
  panel.SetToken(kTokenFuelMain, 4510100);  // MAIN half: 12.5 on the dial
  panel.Step();
  const PlacedGauge *fuel = nullptr;
  for (const PlacedGauge &g : layout.gauges)
    if (g.place.module == "Vantor.fuel-l") fuel = &g;
  ASSERT_TRUE(fuel);
  EXPECT_EQ(fuel->host->Text(0), "12.5");
  // GaugeAt finds no gauge in a hidden window, even at a point inside it.
  EXPECT_TRUE(GaugeAt(layout, panel, radio->window, 10, 10).gauge == nullptr) << "a click reached a hidden window";
}

TEST_F(DemoPanelTest, AWindowShowsEachOfItsGaugesAtItsPlaceOverTheBackground) {
  panel.Step();
  Image window;
  std::string error;
  // The rendered window is as wide as window 0's design width and as tall as the height the layout
  // derived for it.
  ASSERT_TRUE(RenderWindow(layout, panel, 0, &window, &error)) << error;
  EXPECT_EQ(window.width, layout.file.windows[0].designWidth);
  EXPECT_EQ(window.height, layout.heights[0]);
  for (const PlacedGauge &g : layout.gauges) {
    if (g.window != 0) continue;
    Image alone;
    ASSERT_TRUE(RenderGauge(*g.host, &alone, &error)) << error;
    // This counts pixels whose 4 bytes differ between the gauge drawn alone and the window at the
    // gauge's place. Any gauge of window 0 drawn over by another gauge would show up here.
    int differing = 0;
    for (int y = 0; y < alone.height; ++y)
      for (int x = 0; x < alone.width; ++x)
        differing +=
            !std::equal(PixelAt(alone, x, y), PixelAt(alone, x, y) + 4, PixelAt(window, g.place.x + x, g.place.y + y));
    EXPECT_EQ(differing, 0) << g.host->label() << " is not drawn as it is at its place";
  }
  // Between the gauges the panel's own background shows.
  const Bitmap &background = layout.backgrounds[0];
  // The corner pixel is compared to the palette colour that the background bitmap indexes at (0,
  // 0). Only red and blue are checked.
  const Rgb corner = background.palette[background.At(0, 0)];
  EXPECT_EQ(PixelAt(window, 0, 0)[0], corner.r);
  EXPECT_EQ(PixelAt(window, 0, 0)[2], corner.b);
}

TEST(PanelLayout, AScaledGaugeIsHitWhereItIsDrawn) {
  HostedGauge probe;
  ASSERT_TRUE(probe.Load(ModulePath("Vantor.avmaster")));
  probe.Start();
  // The gauge's natural width is its root element's x offset plus that element's bitmap width. The
  // panel line below asks for twice this width.
  const int width = probe.root()->x + probe.BitmapOf(probe.root())->width;
  probe.Unload();

  // Twice its size, 10 units in: the button's centre (24, 48) moves to
  // (10 + 49, 20 + 97); the point (10 + 24, 20 + 48) now shows the plate
  // above it.
  TempFolder folder;
  std::string path = WritePanel(folder, "scaled.cfg",
                                "[Window00]\nsize_mm=400,400\nident=1\ngauge00=Vantor.avmaster!"
                                "Vantor.avmaster.gau, 10, 20, " +
                                    std::to_string(2 * width) + "\n");
  Panel panel;
  PanelLayout layout;
  std::string error;
  ASSERT_TRUE(LoadPanel(path, GAUGE_MODULE_DIR, &panel, &layout, &error, nullptr)) << error;
  struct Case {
    int x, y;
    bool toggles;
  } cases[] = {{10 + 49, 20 + 97, true}, {10 + 24, 20 + 48, false}, {10 + 2 * 38 + 2, 20 + 2 * 62 + 2, false}};
  for (const Case &c : cases) {
    // The window's state is read before each click, so a case checks its own click and not the
    // ones before it.
    const bool before = panel.WindowOpen(50);
    ClickAt(layout, &panel, 0, c.x, c.y, kClick);
    EXPECT_EQ(panel.WindowOpen(50) != before, c.toggles) << "click at " << c.x << "," << c.y;
  }
}

TEST(PanelLayout, ABadLineNamesItselfAndLoadsNothing) {
  struct Case {
    std::string what, gaugeLine, message;
  } cases[] = {
      {"a gauge its module does not have", "gauge01=Vantor.avmaster!Vantor.fuel, 0, 0",
       ":4: Vantor.avmaster has no gauge named \"Vantor.fuel\" (its gauge is \"Vantor.avmaster.gau\")"},
      {"a malformed number", "gauge01=Vantor.avmaster!Vantor.avmaster.gau, 0, 1x", ":4: "},
  };
  // gauge00 is valid and gauge01 is the file's 4th line. The error must therefore contain the path
  // followed by ":4:".
  for (const Case &c : cases) {
    TempFolder folder;
    std::string path =
        WritePanel(folder, "bad.cfg",
                   "[Window00]\nsize_mm=400,400\ngauge00=Vantor.fuel-l!Vantor.fuel, 0, 0\n" + c.gaugeLine + "\n");
    Panel panel;
    PanelLayout layout;
    std::string error;
    EXPECT_FALSE(LoadPanel(path, GAUGE_MODULE_DIR, &panel, &layout, &error, nullptr)) << c.what;
    EXPECT_NE(error.find(path + c.message), std::string::npos) << c.what << ": " << error;
    // Loading fails as a whole: not even the valid gauge00 stays in the panel.
    EXPECT_TRUE(panel.gauges().empty()) << c.what << ": a gauge stayed loaded";
  }
}

// A panel file that describes no window loads nothing and draws nothing:
// that is an error naming the file, not a silent success.
TEST(PanelLayout, APanelWithNoWindowIsAnError) {
  // The texts are an empty file, a comment alone, a titles section alone, and a misspelt window
  // section.
  const char *texts[] = {
      "", "; a panel still to be written\n", "[Window Titles]\nWindow00=Main\n",
      "[Widnow00]\nsize_mm=100\ngauge00=Vantor.avmaster!Vantor.avmaster.gau, 0, 0\n",  // misspelt
  };
  for (const char *text : texts) {
    TempFolder folder;
    std::string path = WritePanel(folder, "empty.cfg", text);
    Panel panel;
    PanelLayout layout;
    std::string error;
    EXPECT_FALSE(LoadPanel(path, GAUGE_MODULE_DIR, &panel, &layout, &error, nullptr)) << text;
    // rfind at position 0 succeeds only if the error begins with the path and ": no window: ".
    EXPECT_EQ(error.rfind(path + ": no window: ", 0), 0u) << text << ": " << error;
  }
}

TEST(PanelLayout, AViolationNamesTheGaugeThatMadeIt) {
  TempFolder folder;
  // Both gauges come from the fixtures folder, so LoadPanel below is given FixtureDir() instead of
  // the module folder.
  std::string path = WritePanel(folder, "faulty.cfg",
                                "[Window00]\nsize_mm=100,100\n"
                                "gauge00=faulty_none!faulty_fixture, 0, 0\n"
                                "gauge01=faulty_text_overrun!faulty_fixture, 50, 0\n");
  Panel panel;
  PanelLayout layout;
  std::string error;
  ASSERT_TRUE(LoadPanel(path, FixtureDir(), &panel, &layout, &error, nullptr)) << error;
  panel.SetToken(500, -1.0);  // the overrunning gauge writes past its readout
  panel.Step();
  std::vector<std::string> violations = panel.Violations();
  auto overrun = std::find_if(violations.begin(), violations.end(), [](const std::string &v) {
    return v.find("text written past its buffer") != std::string::npos;
  });
  ASSERT_NE(overrun, violations.end());
  // The overrun must be reported under the offending gauge's "module!gauge: " label.
  EXPECT_EQ(overrun->rfind("faulty_text_overrun!faulty_fixture: ", 0), 0u) << *overrun;
  // Every violation reported under faulty_none's label must mention no overrun.
  for (const std::string &v : violations)
    if (v.rfind("faulty_none!", 0) == 0) EXPECT_EQ(v.find("past its buffer"), std::string::npos) << v;
}

}  // namespace
