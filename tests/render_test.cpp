// The renderer: what the pilot would see of a gauge, pixel by pixel. Most
// cases run on a small test gauge of flat colours (tests/fixture) whose
// layout is spelled out below; the avionics master checks a real module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel.h"
#include "renderer.h"
#include "temp_folder.h"

namespace {

std::string FixturePath() {
  return std::string(GAUGE_MODULE_DIR) + "/../fixtures/render_fixture" + GAUGE_MODULE_SUFFIX;
}

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel &o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream &operator<<(std::ostream &out, const Pixel &p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

Pixel At(const Image &image, int x, int y) {
  const uint8_t *p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
  return Pixel{p[0], p[1], p[2]};
}

Pixel BitmapPixel(const Bitmap &bitmap, int x, int y) {
  const Rgb &c = bitmap.palette[bitmap.At(x, y)];
  return Pixel{c.r, c.g, c.b};
}

// The test gauge's layout (tests/fixture/render_fixture.cpp).
const int kRootX = 4, kRootY = 2;                         // face, 80 x 60
const double kPivotX = 26.5, kPivotY = 32.5;              // needle pivot pixel's centre
const double kNeedleReach = 20;                           // pivot to tip, pixel centres
const int kBoxX = 50, kBoxY = 6, kBoxW = 24, kBoxH = 16;  // readout box, Courier New
const Pixel kFace{0, 0, 96}, kBoxGround{0, 0x20, 0x40}, kGreen{0, 255, 0};
const Pixel kLamp{220, 30, 30}, kLampMark{255, 0, 255};
enum { kNeedle = 1, kReadout = 2, kLampElement = 3, kLampMarkElement = 4 };  // element order
const int32_t kNeedleToken = 400, kReadoutToken = 401;

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Load(FixturePath())) << host.violations().front();
    host.Start();
    host.Step();
    ASSERT_EQ(host.elements().size(), 5u);
    declaredLampFlags = host.elements()[kLampElement]->imageFlags;
  }
  void TearDown() override {
    // The module's data may outlive this load; leave it as declared.
    host.elements()[kLampElement]->imageFlags = declaredLampFlags;
    host.elements()[kLampMarkElement]->imageFlags &= ~kHiddenBit;
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  }

  Image Render() {
    Image image;
    std::string error;
    EXPECT_TRUE(RenderGauge(host, &image, &error)) << error;
    return image;
  }

  HostedGauge host;
  uint32_t declaredLampFlags = 0;
};

bool InReadoutBox(int x, int y) { return x >= kBoxX && x < kBoxX + kBoxW && y >= kBoxY && y < kBoxY + kBoxH; }

bool NearPivot(int x, int y, double radius) { return std::hypot(x + 0.5 - kPivotX, y + 0.5 - kPivotY) <= radius; }

TEST_F(RenderFixture, CanvasRunsFromTheGaugeOriginAndIsBlackWhereNoBitmapLies) {
  const Image image = Render();
  ASSERT_EQ(image.width, kRootX + 80);
  ASSERT_EQ(image.height, kRootY + 60);
  const Bitmap *face = host.BitmapOf(host.root());
  ASSERT_NE(face, nullptr);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (InReadoutBox(x, y) || NearPivot(x, y, kNeedleReach + 2)) continue;
      const Pixel want = x < kRootX || y < kRootY ? Pixel{0, 0, 0} : BitmapPixel(*face, x - kRootX, y - kRootY);
      ASSERT_EQ(At(image, x, y), want) << "at " << x << "," << y;
    }
  }
}

// The farthest pixel the needle lights, measured from the pivot.
struct Tip {
  double distance = 0, angle = 0;
};

Tip FindTip(const Image &image) {
  Tip tip;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Half covered or more; the face is (0, 0, 96) and its frame lies out of reach.
      if (!NearPivot(x, y, kNeedleReach + 1.5) || At(image, x, y).r < 128) continue;
      const double dx = x + 0.5 - kPivotX, dy = y + 0.5 - kPivotY;
      if (std::hypot(dx, dy) > tip.distance) tip = Tip{std::hypot(dx, dy), std::atan2(dy, dx)};
    }
  }
  return tip;
}

TEST_F(RenderFixture, NeedlePointsAtTheScaleValueInterpolatedAndHeldAtTheEnds) {
  // The scale's points lie at 135, 180, 225, 270 and 315 degrees around the
  // pivot (y down, so clockwise) for the values 0, 10, 20, 40, 50.
  struct Case {
    const char *what;
    double value, degrees;
  } cases[] = {
      {"entry 0 at (12, 46)", 0, 135},
      {"entry 1 at (6, 32)", 10, 180},
      {"entry 2 at (12, 18)", 20, 225},
      {"entry 3 at (26, 12)", 40, 270},
      {"entry 4 at (40, 18)", 50, 315},
      {"between entries 0 and 1", 2.5, 146.25},
      {"across the left of the dial, not the long way round", 15, 202.5},
      {"in the wider step 20..40", 30, 247.5},
      {"between the last two", 45, 292.5},
      {"held below the scale", -1000, 135},
      {"held above the scale", 1e12, 315},
      {"held at infinity", std::numeric_limits<double>::infinity(), 315},
      {"NaN rests on the lowest entry", std::numeric_limits<double>::quiet_NaN(), 135},
  };
  const double kPi = std::acos(-1.0);
  for (const Case &c : cases) {
    host.panel().SetToken(kNeedleToken, c.value);
    host.Step();
    const Image image = Render();
    const Tip tip = FindTip(image);
    const double want = c.degrees * kPi / 180;
    // How far the tip lies off the ray toward the expected direction, in pixels.
    const double off = tip.distance * std::sin(tip.angle - want);
    EXPECT_GT(tip.distance, kNeedleReach - 3) << c.what;
    EXPECT_GT(std::cos(tip.angle - want), 0) << c.what;
    EXPECT_LE(std::fabs(off), 1.5) << c.what << ": tip at " << tip.angle * 180 / kPi << " degrees";
    // The needle bitmap's black is its transparent ground: white over the face
    // never darkens the face's blue.
    int darkest = 255;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (NearPivot(x, y, kNeedleReach + 2)) darkest = std::min(darkest, At(image, x, y).b);
    EXPECT_GE(darkest, kFace.b) << c.what;
  }
}

TEST_F(RenderFixture, HiddenBitHidesAnElementAndItsChildren) {
  struct Case {
    const char *what;
    bool lampHidden, markHidden;
    Pixel lamp, mark;
  } cases[] = {
      {"the lamp as declared, hidden: its mark is not drawn either", true, false, kFace, kFace},
      {"the lamp shown, with its mark", false, false, kLamp, kLampMark},
      {"only the mark hidden", false, true, kLamp, kLamp},
      {"the lamp hidden again", true, false, kFace, kFace},
  };
  GaugeElement *lamp = host.elements()[kLampElement];
  GaugeElement *mark = host.elements()[kLampMarkElement];
  EXPECT_TRUE(lamp->imageFlags & kHiddenBit);  // as declared
  for (const Case &c : cases) {
    lamp->imageFlags = c.lampHidden ? lamp->imageFlags | kHiddenBit : lamp->imageFlags & ~kHiddenBit;
    mark->imageFlags = c.markHidden ? mark->imageFlags | kHiddenBit : mark->imageFlags & ~kHiddenBit;
    const Image image = Render();
    EXPECT_EQ(At(image, 57, 37), c.lamp) << c.what;  // the lamp's top left, outside its mark
    EXPECT_EQ(At(image, 62, 40), c.mark) << c.what;  // inside the mark at (60, 38)
  }
}

// Where a readout's text lit the box, and whether every pixel of the box is
// its ground, its text colour or a blend of the two.
struct BoxInk {
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  int lit = 0;
  bool onlyGroundAndText = true;
};

BoxInk MeasureBox(const Image &image) {
  BoxInk ink;
  for (int y = kBoxY; y < kBoxY + kBoxH; ++y) {
    for (int x = kBoxX; x < kBoxX + kBoxW; ++x) {
      const Pixel p = At(image, x, y);
      // ground + a (text - ground): red stays 0, blue falls as green rises.
      const double a = (p.g - kBoxGround.g) / double(kGreen.g - kBoxGround.g);
      if (p.r != 0 || a < -0.01 || std::fabs(p.b - kBoxGround.b * (1 - a)) > 2) ink.onlyGroundAndText = false;
      if (p.g < 150) continue;
      ++ink.lit;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST_F(RenderFixture, ReadoutIsDrawnCentredInItsBoxInItsColoursAndNowhereElse) {
  struct Case {
    const char *text;
    double pick;  // the fixture's readout token
  } cases[] = {{"12.5, too wide for the usual size", 0}, {"7", 1}, {"empty", 2}};
  const Bitmap *face = host.BitmapOf(host.root());
  for (const Case &c : cases) {
    host.panel().SetToken(kReadoutToken, c.pick);
    host.Step();
    const Image image = Render();
    const BoxInk ink = MeasureBox(image);
    EXPECT_TRUE(ink.onlyGroundAndText) << c.text;
    // Corners stay ground; the ring just outside the box is the face.
    EXPECT_EQ(At(image, kBoxX, kBoxY), kBoxGround) << c.text;
    EXPECT_EQ(At(image, kBoxX + kBoxW - 1, kBoxY + kBoxH - 1), kBoxGround) << c.text;
    for (int x = kBoxX - 1; x <= kBoxX + kBoxW; ++x) {
      for (int y : {kBoxY - 1, kBoxY + kBoxH})
        EXPECT_EQ(At(image, x, y), BitmapPixel(*face, x - kRootX, y - kRootY)) << c.text << " at " << x << "," << y;
    }
    for (int y = kBoxY; y < kBoxY + kBoxH; ++y) {
      for (int x : {kBoxX - 1, kBoxX + kBoxW})
        EXPECT_EQ(At(image, x, y), BitmapPixel(*face, x - kRootX, y - kRootY)) << c.text << " at " << x << "," << y;
    }
    if (c.pick == 2) {
      EXPECT_EQ(ink.lit, 0);
      continue;
    }
    ASSERT_GT(ink.lit, 0) << c.text;
    const int leftGap = ink.left - kBoxX, rightGap = kBoxX + kBoxW - 1 - ink.right;
    const int topGap = ink.top - kBoxY, bottomGap = kBoxY + kBoxH - 1 - ink.bottom;
    EXPECT_LE(std::abs(leftGap - rightGap), 2) << c.text;
    EXPECT_LE(std::abs(topGap - bottomGap), 2) << c.text;
    // A text too wide for the usual size shrinks to fit rather than being cut at the sides.
    EXPECT_GE(std::min(leftGap, rightGap), 1) << c.text;
    if (c.pick == 1) EXPECT_GE(ink.bottom - ink.top + 1, kBoxH * 4 / 10) << "text too small for its box";
  }
}

TEST_F(RenderFixture, HighlightedCharactersTakeTheHighlightColourOnlyUnderTheirSelector) {
  // The readout "12.5" lists its first two characters under selector 7. Its
  // face has a fixed pitch, so "12" lies left of the box's middle, ".5" right.
  struct Case {
    int32_t selector;
    bool lit;
  } cases[] = {{-1, false}, {8, false}, {7, true}, {0, false}};
  for (const Case &c : cases) {
    host.panel().SetHighlightSelector(c.selector);
    const Image image = Render();
    int yellowRight = -1, greenLeft = 1 << 20, yellow = 0, green = 0;
    for (int y = kBoxY; y < kBoxY + kBoxH; ++y) {
      for (int x = kBoxX; x < kBoxX + kBoxW; ++x) {
        const Pixel p = At(image, x, y);
        if (p.g < 150) continue;
        if (p.r >= 150) {
          ++yellow;
          yellowRight = std::max(yellowRight, x);
        } else if (p.r == 0) {
          ++green;
          greenLeft = std::min(greenLeft, x);
        }
      }
    }
    EXPECT_EQ(yellow > 0, c.lit) << "selector " << c.selector;
    EXPECT_GT(green, 0) << "selector " << c.selector;  // ".5" stays in the text colour
    const int middle = kBoxX + kBoxW / 2;
    if (c.lit) {
      EXPECT_LE(yellowRight, middle) << "only \"12\" is highlighted";
      EXPECT_GE(greenLeft, middle - 1) << "\"12\" is highlighted";
    }
  }
}

TEST_F(RenderFixture, NothingToRenderAfterKill) {
  host.Kill();
  Image image;
  std::string error;
  EXPECT_FALSE(RenderGauge(host, &image, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Render, AvionicsMasterShowsItsPlateWithTheButtonBitmapInPlace) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  Image image;
  std::string error;
  EXPECT_FALSE(RenderGauge(host, &image, &error)) << "nothing is installed yet";
  host.Start();
  host.Step();
  ASSERT_TRUE(RenderGauge(host, &image, &error)) << error;
  ASSERT_EQ(image.width, 53);
  ASSERT_EQ(image.height, 81);
  const Bitmap *button = host.BitmapOf(host.elements().at(1));
  const Bitmap *plate = host.BitmapOf(host.root());
  ASSERT_NE(button, nullptr);
  ASSERT_NE(plate, nullptr);
  for (int y = 0; y < 81; ++y) {
    for (int x = 0; x < 53; ++x) {
      const bool onButton = x >= 11 && x <= 38 && y >= 35 && y <= 62;
      const Pixel want = onButton ? BitmapPixel(*button, x - 11, y - 35) : BitmapPixel(*plate, x, y);
      ASSERT_EQ(At(image, x, y), want) << "at " << x << "," << y;
      ASSERT_EQ(image.rgba[(static_cast<size_t>(y) * 53 + x) * 4 + 3], 255);
    }
  }
  EXPECT_TRUE(host.violations().empty());
}

TEST(Render, PngFileCarriesTheImageAndABadPathIsReported) {
  HostedGauge host;
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));
  host.Start();
  host.Step();
  TempFolder folder;
  const std::string path = folder.Path("avmaster.png");
  std::string error;
  ASSERT_TRUE(RenderToPng(host, path, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  EXPECT_FALSE(RenderToPng(host, folder.Path("no-such-dir/x.png"), &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  EXPECT_FALSE(WritePng(Image{}, path, &error));
}

}  // namespace
