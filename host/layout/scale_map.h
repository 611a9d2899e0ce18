/* scale_map.h - where a point of a gauge drawn at a panel's size falls on
 * the gauge's own pixels, so that a click lands where the pilot saw it.
 *
 * Both directions use the arithmetic the resampling filter uses: pixel
 * centres line up, so scaled pixel x covers gauge pixel
 * floor((x + 0.5) * gaugeWidth / scaledWidth).
 */
#ifndef GAUGE_HOST_SCALE_MAP_H
#define GAUGE_HOST_SCALE_MAP_H

#include <optional>
#include <string>

/* A picture the host draws (a gauge at its panel size, a window) has sides
 * of at most kScaleMaxSide and an area of at most kScaleMaxPixels, so that
 * a panel file's sizes cannot exhaust memory. The panel file's rules, its
 * loading and the drawing all ask DrawableSize, so that what one accepts
 * the others draw. */
constexpr int kScaleMaxSide = 8192;
constexpr long long kScaleMaxPixels = 16ll << 20;
inline bool DrawableSize(long long width, long long height) {
  return width > 0 && height > 0 && width <= kScaleMaxSide && height <= kScaleMaxSide &&
         width * height <= kScaleMaxPixels;
}
/* What DrawableSize allows, for messages. */
inline std::string DrawableSizeRule() {
  return "each side at most " + std::to_string(kScaleMaxSide) + " and the area at most " +
         std::to_string(kScaleMaxPixels) + " pixels";
}

struct ScaleMap {
  int gaugeWidth, gaugeHeight;    // the gauge's own picture
  int scaledWidth, scaledHeight;  // as drawn
};

/* The drawn size of a gauge whose own picture is gaugeWidth x gaugeHeight,
 * as a panel gives it: neither size draws it as it is, a width alone keeps
 * its proportions (rounded, at least 1), both set both. The caller has
 * checked that both own sizes are positive. */
ScaleMap DrawnSize(int gaugeWidth, int gaugeHeight, std::optional<int> width, std::optional<int> height);

/* The gauge pixel under scaled pixel (x, y); false when (x, y) lies outside
 * the scaled picture or the map has an empty side. */
bool ScaledToGauge(const ScaleMap &map, int x, int y, int *gaugeX, int *gaugeY);

/* The scaled pixel that shows the centre of gauge pixel (x, y); false when
 * (x, y) lies outside the gauge or the map has an empty side. */
bool GaugeToScaled(const ScaleMap &map, int x, int y, int *scaledX, int *scaledY);

#endif
