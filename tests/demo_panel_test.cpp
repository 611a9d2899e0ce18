// The demo panel in panels/demo: every gauge it names is a gauge its module
// declares, drawn at its own size it fits its window beside the others, and
// the windows are the ones the avionics master expects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel_file.h"

namespace {

// Reads the demo panel file and expects no notes and two windows: window 10 shown, and window 50
// hidden with one radio gauge. Every gauge module named there is loaded and started, and its
// header name is checked against the panel's. Its root bitmap size, placed at the panel position,
// gives a half-open box. The box must lie inside the window's design area and must not overlap any
// earlier box in the same window.
struct Box {
  std::string what;
  int x0, y0, x1, y1;
};

// The comparisons are strict, so boxes that only touch do not overlap. (0,0,10,10) and
// (10,0,20,10) fail at 10 < 10.
bool Overlap(const Box &a, const Box &b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

TEST(DemoPanel, EveryGaugeExistsAndFitsItsWindowAlone) {
  const std::string path = std::string(GAUGE_SOURCE_DIR) + "/panels/demo/panel.cfg";
  PanelFile panel;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(ReadPanelFileAt(path, &panel, &error, &notes)) << error;
  EXPECT_TRUE(notes.empty()) << notes[0];
  ASSERT_EQ(panel.windows.size(), 2u);
  const PanelWindow &main = panel.windows[0], &radio = panel.windows[1];
  EXPECT_TRUE(main.visible);
  EXPECT_EQ(main.ident, 10);
  EXPECT_FALSE(radio.visible) << "the radio window must wait for the avionics master";
  EXPECT_EQ(radio.ident, 50) << "the avionics master toggles window 50";
  ASSERT_EQ(radio.gauges.size(), 1u);
  EXPECT_EQ(radio.gauges[0].module, "KORV_NAV_ADF");

  for (const PanelWindow &window : panel.windows) {
    // Without a design height the window is taken as square.
    const int height = window.designHeight.value_or(window.designWidth);
    std::vector<Box> boxes;
    for (const PanelGauge &gauge : window.gauges) {
      HostedGauge host;
      ASSERT_TRUE(host.Load(ModulePath(gauge.module))) << gauge.module;
      ASSERT_NE(host.header(), nullptr);
      EXPECT_STREQ(host.header()->name, gauge.gauge.c_str()) << gauge.module;
      host.Start();
      const Bitmap *root = host.BitmapOf(host.root());
      ASSERT_NE(root, nullptr) << gauge.module;
      // A panel width would rescale the gauge, so its bitmap size would no longer be its extent.
      EXPECT_FALSE(gauge.width) << "design units are the gauges' own pixels: " << gauge.module;
      const Box box{gauge.module, gauge.x, gauge.y, gauge.x + root->width, gauge.y + root->height};
      // Right and bottom edges may equal the window size. A 200-pixel gauge at x 0 fits a 200-wide
      // window.
      EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= window.designWidth && box.y1 <= height)
          << gauge.module << " leaves window " << window.number;
      // Only earlier boxes are compared, so each pair is checked once.
      for (const Box &other : boxes) EXPECT_FALSE(Overlap(box, other)) << gauge.module << " covers " << other.what;
      boxes.push_back(box);
      host.Unload();
    }
  }
}

}  // namespace
