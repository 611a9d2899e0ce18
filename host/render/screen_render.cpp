/* screen_render.cpp - the shown windows of a panel on one screen. */
#include "screen_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image_scale.h"
#include "panel_render.h"
#include "scale_map.h"

namespace {

// A position is read as a cell of a grid this many columns wide.
constexpr int kGridColumns = 3;

/* Where along one side a window lies: against the start (0), centred (1),
 * against the end (2). */
int Along(int cell, int size, int screen) {
  // For example, centring a 400-pixel window on a 1024-pixel side gives 312; a window larger than
  // the side gets a negative start, which Lay cuts off.
  if (cell == 0) return 0;
  if (cell == 1) return (screen - size) / 2;
  return screen - size;
}

/* Copies `from` onto `to` with its top left corner at x, y, cut to `to`. */
void Lay(const Image &from, int x, int y, Image *to) {
  // The far edges are summed in 64 bits and clamped to `to`, so x + width cannot overflow.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = static_cast<int>(std::min<int64_t>(to->width, int64_t{x} + from.width));
  const int y1 = static_cast<int>(std::min<int64_t>(to->height, int64_t{y} + from.height));
  // Only the horizontal extent is tested here; when y1 <= y0 the loop simply does not run.
  if (x1 <= x0) return;
  for (int ty = y0; ty < y1; ++ty)
    std::memcpy(PixelAt(*to, x0, ty), PixelAt(from, x0 - x, ty - y), static_cast<size_t>(x1 - x0) * 4);
}

}  // namespace

ScreenPlace PlaceOnScreen(int position, int width, int height, int screenWidth, int screenHeight) {
  // position % 3 picks the column and position / 3 the row: position 5 gives column 2 and row 1,
  // which lies against the right edge and is centred down.
  return ScreenPlace{Along(position % kGridColumns, width, screenWidth),
                     Along(position / kGridColumns, height, screenHeight)};
}

bool ParseScreenSize(const std::string &text, int *width, int *height, std::string *error) {
  const size_t x = text.find_first_of("xX");
  // Allowing at most five digits keeps std::stoi from overflowing before the range check;
  // "1280x960" gives 1280 and 960, while "12x34x5" fails because "34x5" is not all digits.
  auto side = [](const std::string &digits, int *out) {
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    *out = std::stoi(digits);
    return *out >= 1 && *out <= kScreenMaxSide;
  };
  // Both sides are parsed before DrawableSize judges them as a pair.
  if (x == std::string::npos || !side(text.substr(0, x), width) || !side(text.substr(x + 1), height) ||
      !DrawableSize(*width, *height)) {
    *error = "--screen takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kScreenMaxSide) + " (" +
             std::to_string(kScreenDefaultWidth) + "x" + std::to_string(kScreenDefaultHeight) + " when left out) and " + DrawableSizeRule() +
             ", not " + text;
    return false;
  }
  return true;
}

bool RenderScreen(const PanelLayout &layout, const Panel &panel, int width, int height, Image *out,
                  std::string *error) {
  Image screen;
  screen.width = width;
  screen.height = height;
  screen.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  // The screen starts black with full alpha, so uncovered areas are black.
  for (size_t i = 3; i < screen.rgba.size(); i += 4) screen.rgba[i] = 255;
  // One factor from the width alone scales both sides: on a 1280-wide screen it is 1.25, so a
  // 400x300 window is drawn 500x375.
  const double scale = static_cast<double>(width) / kScreenDesignWidth;
  for (size_t w = 0; w < layout.file.windows.size(); ++w) {
    if (!layout.WindowShown(panel, w)) continue;
    Image window, scaled;
    // Each window is drawn from scratch here, with nothing kept between calls.
    if (!RenderWindow(layout, panel, w, &window, error)) return false;
    // Rounding is floored at 1 pixel, so a small window on a small screen never scales to nothing.
    const int drawnWidth = std::max(1, static_cast<int>(std::lround(window.width * scale)));
    const int drawnHeight = std::max(1, static_cast<int>(std::lround(window.height * scale)));
    const Image *picture = &window;
    if (drawnWidth != window.width || drawnHeight != window.height) {
      if (!ScaleImage(window, drawnWidth, drawnHeight, &scaled, error)) {
        *error = "[" + layout.file.windows[w].title + "] on the screen: " + *error;
        return false;
      }
      picture = &scaled;
    }
    const ScreenPlace at = PlaceOnScreen(layout.file.windows[w].position, drawnWidth, drawnHeight, width, height);
    // Windows are laid in file order, so a later one lies over an earlier one.
    Lay(*picture, at.x, at.y, &screen);
  }
  *out = std::move(screen);
  return true;
}
