/* panel_render.cpp - a panel window: background, then gauges. */
#include "panel_render.h"

#include <algorithm>

#include "image_scale.h"
#include "png_writer.h"
#include "renderer.h"

namespace {

Image FromBitmap(const Bitmap &bitmap) {
  Image image;
  image.width = bitmap.width;
  image.height = bitmap.height;
  image.rgba.resize(static_cast<size_t>(bitmap.width) * bitmap.height * 4);
  for (int y = 0; y < bitmap.height; ++y)
    for (int x = 0; x < bitmap.width; ++x) {
      const Rgb &c = bitmap.palette[bitmap.At(x, y)];
      uint8_t *p = PixelAt(image, x, y);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = 255;
    }
  return image;
}

/* Copies `from` onto `to` with its top left corner at x, y, clipped. */
void Place(const Image &from, int x, int y, Image *to) {
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(to->width, x + from.width), y1 = std::min(to->height, y + from.height);
  for (int ty = y0; ty < y1; ++ty)
    for (int tx = x0; tx < x1; ++tx) {
      const uint8_t *s = PixelAt(from, tx - x, ty - y);
      std::copy(s, s + 4, PixelAt(*to, tx, ty));
    }
}

}  // namespace

bool RenderWindow(const PanelLayout &layout, const Panel &panel, size_t window, Image *out, std::string *error) {
  if (window >= layout.file.windows.size()) {
    *error = "no window " + std::to_string(window);
    return false;
  }
  const PanelWindow &w = layout.file.windows[window];
  Image canvas;
  const Bitmap &background = layout.backgrounds[window];
  if (background.width > 0) {
    Image picture = FromBitmap(background);
    if (picture.width == w.designWidth && picture.height == layout.heights[window])
      canvas = std::move(picture);
    else if (!ScaleImage(picture, w.designWidth, layout.heights[window], &canvas, error))
      return false;
  } else {
    canvas.width = w.designWidth;
    canvas.height = layout.heights[window];
    canvas.rgba.resize(static_cast<size_t>(canvas.width) * canvas.height * 4);
    for (size_t i = 0; i < canvas.rgba.size(); i += 4) {
      canvas.rgba[i] = kPanelPlainColour.r;
      canvas.rgba[i + 1] = kPanelPlainColour.g;
      canvas.rgba[i + 2] = kPanelPlainColour.b;
      canvas.rgba[i + 3] = 255;
    }
  }
  for (const PlacedGauge &g : layout.gauges) {
    if (g.window != window || !panel.Runs(*g.host)) continue;
    Image own, drawn;
    if (!RenderGauge(*g.host, &own, error)) {
      *error = g.host->label() + ": " + *error;
      return false;
    }
    const Image *picture = &own;
    if (g.map.scaledWidth != own.width || g.map.scaledHeight != own.height) {
      if (!ScaleImage(own, g.map.scaledWidth, g.map.scaledHeight, &drawn, error)) {
        *error = g.host->label() + ": " + *error;
        return false;
      }
      picture = &drawn;
    }
    Place(*picture, g.place.x, g.place.y, &canvas);
  }
  *out = std::move(canvas);
  return true;
}

bool RenderWindowToPng(const PanelLayout &layout, const Panel &panel, size_t window, const std::string &path,
                       std::string *error) {
  Image image;
  return RenderWindow(layout, panel, window, &image, error) && WritePng(image, path, error);
}
