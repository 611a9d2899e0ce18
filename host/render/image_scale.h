/* image_scale.h - draws a gauge's picture at the size a panel gives it, and
 * maps a point of the scaled picture back to the gauge's own pixels, so that
 * a click lands where the pilot saw it.
 *
 * Scaling resamples in linear light with stb_image_resize's defaults
 * (Mitchell when reducing, Catmull-Rom when enlarging), edges clamped, with
 * alpha weighting so that see-through pixels lend no colour to their
 * neighbours. Both directions of the point mapping use the arithmetic the
 * filter uses: pixel centres line up, so scaled pixel x covers gauge pixel
 * floor((x + 0.5) * gaugeWidth / scaledWidth).
 */
#ifndef GAUGE_HOST_IMAGE_SCALE_H
#define GAUGE_HOST_IMAGE_SCALE_H

#include <optional>
#include <string>

#include "image.h"

/* A scaled picture's side is at most this, and its area at most
 * kScaleMaxPixels, so that a panel file's sizes cannot exhaust memory. */
constexpr int kScaleMaxSide = 8192;
constexpr long long kScaleMaxPixels = 16ll << 20;

/* Resamples `from` to width x height into *out. Refuses, with a reason and
 * *out untouched, a size of 0 or past the limits and a source whose pixels
 * do not match its size. */
bool ScaleImage(const Image &from, int width, int height, Image *out, std::string *error);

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
