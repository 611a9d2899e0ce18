/* scale_map.cpp - pixel-centre arithmetic between a gauge and its drawn size. */
#include "scale_map.h"

#include <cmath>
#include <cstdint>

namespace {

/* floor((i + 0.5) * to / from) for 0 <= i < from, in whole numbers. */
int MapCentre(int i, int from, int to) {
  // Doubling both sides keeps the half-pixel offset in whole numbers: for i = 2, from = 4, to = 3
  // it gives 15 / 8 = 1, as floor(2.5 * 3 / 4) = 1 does; 64-bit products keep large sides from
  // overflowing int.
  return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * to / (2 * static_cast<int64_t>(from)));
}

bool MapUsable(const ScaleMap &map) {
  // A zero side would make MapCentre divide by zero, so both conversions refuse such a map.
  return map.gaugeWidth > 0 && map.gaugeHeight > 0 && map.scaledWidth > 0 && map.scaledHeight > 0;
}

}  // namespace

ScaleMap DrawnSize(int gaugeWidth, int gaugeHeight, std::optional<int> width, std::optional<int> height) {
  ScaleMap map{gaugeWidth, gaugeHeight, gaugeWidth, gaugeHeight};
  // A height given without a width is ignored.
  if (!width) return map;
  map.scaledWidth = *width;
  if (height) {
    map.scaledHeight = *height;
  } else {
    // A 200 x 100 gauge given width 50 gets height round(100 * 50 / 200) = 25.
    const double kept = std::round(static_cast<double>(gaugeHeight) * *width / gaugeWidth);
    // Clamped to 1 .. 2 * kScaleMaxSide, so the int cast stays in range for an extreme ratio.
    map.scaledHeight = kept < 1 ? 1 : kept > kScaleMaxSide * 2.0 ? kScaleMaxSide * 2 : static_cast<int>(kept);
  }
  return map;
}

bool ScaledToGauge(const ScaleMap &map, int x, int y, int *gaugeX, int *gaugeY) {
  if (!MapUsable(map) || x < 0 || y < 0 || x >= map.scaledWidth || y >= map.scaledHeight) return false;
  *gaugeX = MapCentre(x, map.scaledWidth, map.gaugeWidth);
  *gaugeY = MapCentre(y, map.scaledHeight, map.gaugeHeight);
  return true;
}

bool GaugeToScaled(const ScaleMap &map, int x, int y, int *scaledX, int *scaledY) {
  if (!MapUsable(map) || x < 0 || y < 0 || x >= map.gaugeWidth || y >= map.gaugeHeight) return false;
  *scaledX = MapCentre(x, map.gaugeWidth, map.scaledWidth);
  *scaledY = MapCentre(y, map.gaugeHeight, map.scaledHeight);
  return true;
}
