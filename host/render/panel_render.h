/* panel_render.h - draws a panel window as the simulator shows it: its
 * background (the panel's bitmap resampled to the window's design size, or
 * a plain colour), then each running gauge of the window in file order at
 * its place and size, later gauges over earlier ones, clipped to the window.
 * One design unit is one pixel. */
#ifndef GAUGE_HOST_PANEL_RENDER_H
#define GAUGE_HOST_PANEL_RENDER_H

#include <cstdint>
#include <string>
#include <vector>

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

/* A part of a window, in its pixels; empty when width or height is 0. */
struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

/* The windows of one layout drawn again and again, as a live panel does:
 * each gauge's last picture is kept and drawn again only when what it shows
 * changed, each window's background is converted once, and a window is
 * composed again only where one of its pictures changed. Every picture is
 * the one RenderWindow would draw. With `reuse` false everything is drawn
 * each time (to compare against, and to measure the difference). */
class PanelPictures {
 public:
  explicit PanelPictures(bool reuse = true) : reuse_(reuse) {}

  /* Brings window `window` up to date; false, with the reason in `error`,
   * as RenderWindow. The layout must be the one of every earlier call. */
  bool Render(const PanelLayout &layout, const Panel &panel, size_t window, std::string *error);

  /* The window as last rendered (empty before). */
  const Image &image(size_t window) const;
  /* What differs from the picture the Render before the last one left;
   * all of it after the first. */
  WindowRect changed(size_t window) const;

 private:
  struct GaugePicture {
    bool drawn = false;
    std::vector<uint8_t> key;
    Image own, scaled;
    uint64_t generation = 0;  // counts redrawings
  };
  struct WindowPicture {
    bool composed = false;
    Image background, image;
    // Which gauges the image shows, with each one's generation then.
    std::vector<std::pair<size_t, uint64_t>> shows;
    WindowRect changed;
  };

  bool UpdateGauge(const PlacedGauge &placed, GaugePicture &picture, std::string *error);

  bool reuse_;
  const PanelLayout *layout_ = nullptr;
  std::vector<GaugePicture> gauges_;
  std::vector<WindowPicture> windows_;
  std::vector<uint8_t> key_;  // the scratch key, kept for its room
};

#endif
