/* image_scale.h - draws a gauge's picture at the size a panel gives it.
 *
 * Scaling resamples in linear light with stb_image_resize's defaults
 * (Mitchell when reducing, Catmull-Rom when enlarging), edges clamped, with
 * alpha weighting so that see-through pixels lend no colour to their
 * neighbours. Clicks find their gauge pixel with the same pixel-centre
 * arithmetic (scale_map.h).
 */
#ifndef GAUGE_HOST_IMAGE_SCALE_H
#define GAUGE_HOST_IMAGE_SCALE_H

#include <string>

#include "image.h"
#include "scale_map.h"

/* Resamples `from` to width x height into *out. Refuses, with a reason and
 * *out untouched, a size of 0 or past the limits and a source whose pixels
 * do not match its size (DrawableSize, scale_map.h). */
bool ScaleImage(const Image &from, int width, int height, Image *out, std::string *error);

#endif
