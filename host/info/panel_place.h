/* panel_place.h - where a gauge goes in a panel file: the gauge line ready
 * to paste (`gaugeNN=FILE!GAUGE, x, y, width, height` at its own size), the
 * window it needs, and the gauges that must come before it in the file. */
#ifndef GAUGE_HOST_PANEL_PLACE_H
#define GAUGE_HOST_PANEL_PLACE_H

#include <cstdint>
#include <string>

#include "contract.h"
#include "gauge_info.h"

/* The panel window's ident the radio belongs in: the one the avionics
 * master's button shows and hides (its reference finds that from the click,
 * and a test holds the two together). */
constexpr int32_t kRadioWindowIdent = kAvionicsWindowIdent;

/* The ident of the window a gauge must sit in, or 0 when any window does.
 * Only the radio has one: the avionics master is its switch. */
int32_t WindowIdentFor(const std::string &gauge);

/* `gauge00=FILE!GAUGE, 0, 0, WIDTH, HEIGHT`: FILE is the module's file name
 * without its suffix, the size its root bitmap's. */
std::string PanelLine(const GaugeInfo &info);

/* One sentence on where the line goes: the window (ident 50 for the radio,
 * hidden at load), and, for a gauge that binds names as it starts, that it
 * must be listed after the gauge that registers them. */
std::string PanelPlacement(const GaugeInfo &info);

#endif
