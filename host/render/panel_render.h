/* panel_render.h - draws a panel window as the simulator shows it: its
 * background (the panel's bitmap resampled to the window's design size, or
 * a plain colour), then each running gauge of the window in file order at
 * its place and size, later gauges over earlier ones, clipped to the window.
 * One design unit is one pixel. */
#ifndef GAUGE_HOST_PANEL_RENDER_H
#define GAUGE_HOST_PANEL_RENDER_H

#include <string>

#include "image.h"
#include "panel_layout.h"

/* The colour of a window that names no background. */
const Colour kPanelPlainColour{0x3A, 0x3D, 0x40};

/* Draws window `window` of the layout, with values as of the gauges' last
 * update. False, with the reason in `error`, when a gauge cannot be drawn. */
bool RenderWindow(const PanelLayout &layout, const Panel &panel, size_t window, Image *out, std::string *error);

/* RenderWindow, then WritePng. */
bool RenderWindowToPng(const PanelLayout &layout, const Panel &panel, size_t window, const std::string &path,
                       std::string *error);

#endif
