/* needle_raster.h - where a needle points for a value on its scale table,
 * and drawing its bitmap turned about the pivot. */
#ifndef GAUGE_HOST_NEEDLE_RASTER_H
#define GAUGE_HOST_NEEDLE_RASTER_H

#include <optional>

#include "bitmap.h"
#include "gauge.h"
#include "image.h"

/* The direction, in radians on the canvas (y down, so a growing angle turns
 * clockwise), from the pivot toward where `value` lies on the scale: the
 * angle is interpolated linearly between the entries on either side of the
 * value, taken in order of value, and held at the first and last entries.
 * Neighbouring entries are joined the short way round. A NaN value rests on
 * the lowest entry. Nothing when the table has no usable entry. */
std::optional<double> NeedleAngle(const NonlinearityPoint *scale, int count, int pivotX, int pivotY, double value);

/* Draws `bitmap` turned by `turn` radians about its pixel (offsetX, offsetY),
 * which lands on the canvas pixel (pivotX, pivotY). Palette entry 0 is
 * transparent; edges are smoothed by supersampling. */
void DrawTurnedBitmap(Image &canvas, const Bitmap &bitmap, int pivotX, int pivotY, int offsetX, int offsetY,
                      double turn);

#endif
