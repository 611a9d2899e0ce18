// The fuel dial as drawn: each needle, at each numbered value of its scale,
// points along the mark the dial carries there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "hosted_gauge.h"
#include "module_path.h"
#include "panel.h"
#include "renderer.h"
#include "sim_tokens.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kMainNeedleFactor = 0.002771578445398;
const double kAuxNeedleFactor = 3.553954875428e-04;
enum { kDial, kMainNeedle, kMainReadout, kAuxNeedle, kAuxReadout };

struct Mark {
  int x, y;  // the scale point, in gauge coordinates
  double value;
};

struct NeedleCheck {
  const char *name;
  int element;
  int32_t token;
  double factor;
  int pivotX, pivotY;
  double shaftFrom;  // pixels from the pivot where the shaft clears the hub
  Mark marks[6];
};

const NeedleCheck kNeedles[] = {
    {"MAIN",
     kMainNeedle,
     291,
     kMainNeedleFactor,
     60,
     151,
     40,
     {{90, 76, 0}, {117, 100, 5000}, {131, 135, 10000}, {131, 169, 15000}, {117, 200, 20000}, {90, 221, 25000}}},
    {"AUX",
     kAuxNeedle,
     293,
     kAuxNeedleFactor,
     203,
     203,
     10,
     {{183, 165, 0}, {167, 181, 1000}, {162, 200, 2000}, {163, 220, 3000}, {173, 239, 4000}, {193, 248, 5000}}},
};

// Neighbouring marks lie 20 to 30 degrees apart about their pivot; a needle
// on its mark is within a small fraction of that.
const double kToleranceDegrees = 1.0;

double Degrees(double radians) { return radians * 180.0 / kPi; }

double AngleBetween(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 2 * kPi);
  return d > kPi ? 2 * kPi - d : d;
}

int Brightness(const Image &image, int x, int y) {
  const uint8_t *p = PixelAt(image, x, y);
  return p[0] + p[1] + p[2];
}

class FuelRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Load(ModulePath("Vantor.fuel-l"))) << host.violations().front();
    host.Start();
    // The readouts' boxes are drawn after the needles and may lie over
    // them; these checks are about the needles alone.
    for (int e : {kMainReadout, kAuxReadout}) host.elements()[e]->imageFlags |= kHiddenBit;
  }
  void TearDown() override {
    // The module's data may outlive this load: leave it as declared.
    for (GaugeElement *e : host.elements()) e->imageFlags &= ~kHiddenBit;
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
  }

  Image Render() {
    Image image;
    std::string error;
    EXPECT_TRUE(RenderGauge(host, &image, &error)) << error;
    return image;
  }

  // The direction of the needle's shaft: the centroid of the pixels its
  // drawing changes, beyond the hub, seen from the pivot's centre.
  double ShaftDirection(const NeedleCheck &n) {
    GaugeElement *needle = host.elements()[n.element];
    Image with = Render();
    needle->imageFlags |= kHiddenBit;
    Image without = Render();
    needle->imageFlags &= ~kHiddenBit;
    double sumX = 0, sumY = 0, weight = 0;
    for (int y = 0; y < with.height; ++y) {
      for (int x = 0; x < with.width; ++x) {
        const double dx = x - n.pivotX, dy = y - n.pivotY;
        if (std::hypot(dx, dy) < n.shaftFrom) continue;
        const uint8_t *a = PixelAt(with, x, y), *b = PixelAt(without, x, y);
        const double change = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        sumX += change * dx;
        sumY += change * dy;
        weight += change;
      }
    }
    EXPECT_GT(weight, 0.0) << n.name << ": the needle drew nothing beyond its hub";
    return std::atan2(sumY, sumX);
  }

  HostedGauge host;
};

TEST_F(FuelRender, EachNumberedValuePointsTheNeedleAlongItsMark) {
  for (const NeedleCheck &n : kNeedles) {
    for (const Mark &m : n.marks) {
      host.panel().SetToken(n.token, m.value / n.factor);
      host.Step();
      const double shaft = ShaftDirection(n);
      const double mark = std::atan2(m.y - n.pivotY, m.x - n.pivotX);
      EXPECT_LT(Degrees(AngleBetween(shaft, mark)), kToleranceDegrees)
          << n.name << " at " << m.value << ": shaft at " << Degrees(shaft) << " degrees, mark at " << Degrees(mark);
    }
  }
}

// The scale points sit on marks the dial draws: light pixels on a dark face.
TEST_F(FuelRender, TheDialDrawsAMarkAtEveryScalePoint) {
  for (const NeedleCheck &n : kNeedles) host.elements()[n.element]->imageFlags |= kHiddenBit;
  Image dial = Render();
  for (const NeedleCheck &n : kNeedles) {
    for (const Mark &m : n.marks) {
      int brightest = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) brightest = std::max(brightest, Brightness(dial, m.x + dx, m.y + dy));
      EXPECT_GT(brightest, 3 * 180) << n.name << " mark for " << m.value << " at " << m.x << "," << m.y;
    }
  }
}

// The readouts' boxes lie over the dial's right half; their text must
// never cover a label or a mark of the dial, at any reading, or the pilot
// reads "0 AUX" through "2.5". Every pixel any reading's text changes must
// be bare face on the dial, with a pixel of black around the dial's art.
TEST_F(FuelRender, TheReadoutsNeverCoverALabelOrAMark) {
  for (const NeedleCheck &n : kNeedles) host.elements()[n.element]->imageFlags |= kHiddenBit;
  host.Step();
  const Image dial = Render();
  for (int e : {kMainReadout, kAuxReadout}) host.elements()[e]->imageFlags &= ~kHiddenBit;
  std::vector<bool> text(static_cast<size_t>(dial.width) * dial.height, false);
  // Quantities from empty to past both scales: every digit in every place.
  for (int step = 0; step <= 100; ++step) {
    const double quantity = step * 246.7;
    host.panel().SetToken(kTokenFuelMain, quantity * 4);
    host.panel().SetToken(kTokenFuelAux, quantity / 2);
    host.Step();
    const Image shown = Render();
    for (int y = 0; y < dial.height; ++y)
      for (int x = 0; x < dial.width; ++x)
        if (Brightness(shown, x, y) != Brightness(dial, x, y)) text[static_cast<size_t>(y) * dial.width + x] = true;
  }
  int covered = 0, firstX = -1, firstY = -1;
  for (int y = 1; y + 1 < dial.height; ++y)
    for (int x = 1; x + 1 < dial.width; ++x) {
      if (!text[static_cast<size_t>(y) * dial.width + x]) continue;
      int art = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) art = std::max(art, Brightness(dial, x + dx, y + dy));
      if (art > 3 * 60) {
        if (covered++ == 0) firstX = x, firstY = y;
      }
    }
  EXPECT_EQ(covered, 0) << "readout text over the dial's art, first at " << firstX << "," << firstY;
}

}  // namespace
