/* renderer.h - draws the current state of the gauge a HostedGauge runs, as the
 * simulator would show it, and writes it as a PNG.
 *
 * The canvas is the gauge's own coordinates: from the origin to the root's
 * far corner (the root's position plus its bitmap's size). Every element's
 * position counts from that origin. Pixels no bitmap covers are black.
 * Elements are drawn in tree order, the root first; a hidden element (the
 * hidden bit in its image flags) is not drawn, nor are its children.
 */
#ifndef GAUGE_HOST_RENDERER_H
#define GAUGE_HOST_RENDERER_H

#include <cstdint>
#include <string>
#include <vector>

#include "hosted_gauge.h"
#include "image.h"
#include "png_writer.h"

/* Renders the gauge loaded in `host` (after install; values as of the last
 * update). False, with the reason in `error`, when there is nothing to draw
 * (no gauge installed, no root bitmap) or a font is missing. */
bool RenderGauge(const HostedGauge &host, Image *out, std::string *error);

/* Appends to `key` everything RenderGauge reads that a running gauge can
 * change: the drawn elements in drawing order with their places, hidden
 * bits and options, needle values and scale tables, string texts, colours
 * and highlights, and the panel's highlight selector. Two equal keys of the
 * same host draw the same picture; the bitmaps themselves are fixed once
 * installed. */
void AppendPictureKey(const HostedGauge &host, std::vector<uint8_t> *key);

/* RenderGauge, then WritePng. */
bool RenderToPng(const HostedGauge &host, const std::string &path, std::string *error);

#endif
