// The avionics master: a click on its button toggles panel window 50, and
// nothing else about the gauge ever changes.
#include <gtest/gtest.h>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel.h"

namespace {

class AvionicsMaster : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed load stops the test here, before Start and Step run on a gauge that never loaded.
    ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster"))) << host.violations().front();
    host.Start();
    // One Step before each test, so every test sees the gauge after its first update.
    host.Step();
  }
  // Any violation the host recorded during a test fails it, even when all its checks passed.
  void TearDown() override { EXPECT_TRUE(host.violations().empty()) << host.violations().front(); }

  HostedGauge host;
};

TEST_F(AvionicsMaster, ClickInTheButtonTogglesWindow50AndPassesTheHostsResultOn) {
  EXPECT_FALSE(host.panel().WindowOpen(50));
  EXPECT_EQ(host.Click(20, 45), 1);  // the host answers the new state
  EXPECT_TRUE(host.panel().WindowOpen(50));
  EXPECT_EQ(host.Click(20, 45), 0);
  EXPECT_FALSE(host.panel().WindowOpen(50));  // two clicks give back the state before
  // Exactly two trace entries, one per click; the first must be a window event for id 50.
  ASSERT_EQ(host.panel().trace().size(), 2u);
  EXPECT_EQ(host.panel().trace()[0].kind, "window");
  EXPECT_EQ(host.panel().trace()[0].id, 50);
}

TEST_F(AvionicsMaster, OnlyTheButtonBoxTakesClicks) {
  struct Case {
    int x, y;
    bool toggles;
  } cases[] = {
      {11, 35, true},  {37, 61, true},   // corners of the 27 x 27 box
      {38, 45, false}, {20, 62, false},  // the image's 28th column and row
      {10, 45, false}, {20, 34, false}, {5, 5, false}, {52, 80, false},
  };
  // Each case compares the window state before and after one click, so its expectation holds
  // whatever state the cases before it left.
  for (const Case &c : cases) {
    bool before = host.panel().WindowOpen(50);
    host.Click(c.x, c.y);
    EXPECT_EQ(host.panel().WindowOpen(50) != before, c.toggles) << c.x << "," << c.y;
  }
}

TEST_F(AvionicsMaster, ButtonShowsTheSameFaceWhateverTheWindowState) {
  const GaugeElement *button = host.elements().at(1);
  EXPECT_EQ(button->kind, kIconKind);
  // LastValue stays 0 before the click and after a click and Step, so the button's face does not
  // follow window 50.
  EXPECT_EQ(host.LastValue(button), 0.0);
  host.Click(20, 45);
  host.Step();
  EXPECT_TRUE(host.panel().WindowOpen(50));
  EXPECT_EQ(host.LastValue(button), 0.0);
  ASSERT_NE(host.BitmapOf(button), nullptr);
  EXPECT_EQ(host.BitmapOf(button)->width, 28);
}

TEST_F(AvionicsMaster, AfterKillAClickReachesNoHandler) {
  host.Kill();
  // After Kill, Click yields no value and the window stays closed.
  EXPECT_EQ(host.Click(20, 45), std::nullopt);
  EXPECT_FALSE(host.panel().WindowOpen(50));
}

TEST_F(AvionicsMaster, DeclaresItsPlateButtonAndHelp) {
  const GaugeHeader *h = host.header();
  EXPECT_STREQ(h->name, "Vantor.avmaster.gau");
  EXPECT_EQ(h->defaultSize, 57);
  ASSERT_EQ(host.elements().size(), 2u);
  const Bitmap *plate = host.BitmapOf(host.root());
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->width, 53);
  EXPECT_EQ(plate->height, 81);
  EXPECT_EQ(host.mouseSize().width, 53);
  EXPECT_EQ(host.mouseList()[0].helpId, 0xA307);
  EXPECT_EQ(host.root()->failures, nullptr);  // the plate has no failure list
  const FailureRecord *f = host.elements()[1]->failures;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f[0].key, 2);
  EXPECT_EQ(f[1].key, 0);
  // The linkage's init and deinit must be two different routines.
  EXPECT_NE(host.linkage()->init, host.linkage()->deinit);
}

}  // namespace
