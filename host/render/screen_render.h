/* screen_render.h - the panel as the simulator shows it on one screen:
 * every window shown, placed by its position= and sized by its size_mm.
 *
 * This project's reading of the format (docs/panels.md says it too):
 *  - A screen of kScreenDesignWidth pixels across shows one design unit a
 *    pixel; a screen of another width scales every window by the one
 *    factor width / kScreenDesignWidth, across and down alike, so that the
 *    windows keep their proportions and their sizes to each other.
 *  - position= is a cell of a 3 x 3 grid, read as a keypad laid flat:
 *    0 1 2 along the top (left, centre, right), 3 4 5 across the middle,
 *    6 7 8 along the bottom. A window lies against the edges its cell
 *    names and is centred along the others.
 *  - Windows are drawn in the file's order, so a later one lies over an
 *    earlier one where they overlap; what falls off the screen is cut off.
 *    The screen behind them is black.
 */
#ifndef GAUGE_HOST_SCREEN_RENDER_H
#define GAUGE_HOST_SCREEN_RENDER_H

#include <string>

#include "image.h"
#include "panel_layout.h"

constexpr int kScreenDesignWidth = 1024;
constexpr int kScreenDefaultWidth = 1024;
constexpr int kScreenDefaultHeight = 768;
constexpr int kScreenMaxSide = 8192;

/* Where a window of drawn size width x height lies on the screen. */
struct ScreenPlace {
  int x = 0, y = 0;
};
ScreenPlace PlaceOnScreen(int position, int width, int height, int screenWidth, int screenHeight);

/* "1280x960" read as a screen size, each side in 1..kScreenMaxSide;
 * false, with *error saying what it must be, for anything else. */
bool ParseScreenSize(const std::string &text, int *width, int *height, std::string *error);

/* Draws every window shown in `panel` onto a screen of width x height.
 * False, with the reason, when a window cannot be drawn. */
bool RenderScreen(const PanelLayout &layout, const Panel &panel, int width, int height, Image *out,
                  std::string *error);

#endif
