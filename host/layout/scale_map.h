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

/* A side of a gauge as drawn is at most this. */
constexpr int kScaleMaxSide = 8192;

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
