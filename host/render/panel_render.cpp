/* panel_render.cpp - a panel window: background, then gauges; drawn whole,
 * or kept and brought up to date. */
#include "panel_render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "image_scale.h"
#include "png_writer.h"
#include "renderer.h"
#include "text_raster.h"

namespace {

// A placeholder is drawn in the panel's plain colour's family, a light
// frame and label on a darker fill, so that it reads as "not here".
const Colour kPlaceholderFill{0x24, 0x26, 0x29};
const Colour kPlaceholderInk{0xC8, 0xC8, 0xC0};

Image FromBitmap(const Bitmap &bitmap) {
  // Each palette entry's four bytes made once, then one copy a pixel.
  std::array<std::array<uint8_t, 4>, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = {bitmap.palette[i].r, bitmap.palette[i].g, bitmap.palette[i].b, 255};
  Image image;
  image.width = bitmap.width;
  image.height = bitmap.height;
  // The copy is capped at the shorter of the pixel array and width x height, so a short array is
  // never overread; pixels past it keep the zero bytes resize gave them, which have alpha 0.
  const size_t count = std::min(bitmap.pixels.size(), static_cast<size_t>(bitmap.width) * bitmap.height);
  image.rgba.resize(static_cast<size_t>(bitmap.width) * bitmap.height * 4);
  uint8_t *out = image.rgba.data();
  for (size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, colours[bitmap.pixels[i]].data(), 4);
  return image;
}

/* The window's bitmap resampled to its size, or the plain colour. */
bool PlainBackground(const PanelLayout &layout, size_t window, Image *out, std::string *error) {
  // The window's height comes from layout.heights, not from the file's window entry.
  const PanelWindow &w = layout.file.windows[window];
  const Bitmap &background = layout.backgrounds[window];
  // A background with width 0 means the window names no bitmap, so it gets the plain colour.
  if (background.width > 0) {
    Image picture = FromBitmap(background);
    // When the bitmap already has the window's size, it is used as converted, with no resampling.
    if (picture.width == w.designWidth && picture.height == layout.heights[window]) {
      *out = std::move(picture);
      return true;
    }
    return ScaleImage(picture, w.designWidth, layout.heights[window], out, error);
  }
  out->width = w.designWidth;
  out->height = layout.heights[window];
  out->rgba.resize(static_cast<size_t>(out->width) * out->height * 4);
  for (size_t i = 0; i < out->rgba.size(); i += 4) {
    out->rgba[i] = kPanelPlainColour.r;
    out->rgba[i + 1] = kPanelPlainColour.g;
    out->rgba[i + 2] = kPanelPlainColour.b;
    out->rgba[i + 3] = 255;
  }
  return true;
}

/* A gauge whose module is not here: its box filled, framed, and labelled
 * with its line's name, clipped to the window. */
bool DrawPlaceholder(const PlaceholderGauge &box, Image *canvas, std::string *error) {
  // The label joins module and gauge with "!", and is prefixed to any text error so the failing
  // gauge can be told apart.
  const std::string label = box.place.module + "!" + box.place.gauge;
  const TextBox text{box.place.x, box.place.y, box.width, box.height, kPlaceholderFill, "Arial", true};
  const std::vector<Colour> colours(label.size(), kPlaceholderInk);
  // The fill and label go first and the frame after, so the text box cannot cover the frame.
  if (!DrawTextBox(*canvas, text, label, colours, error)) {
    *error = label + ": " + *error;
    return false;
  }
  // The frame runs along the box's outermost pixels, worked out in 64 bits so x + width cannot
  // overflow: x 10, width 4 gives columns 10 and 13.
  const int64_t x0 = box.place.x, y0 = box.place.y, x1 = x0 + box.width - 1, y1 = y0 + box.height - 1;
  for (int64_t x = x0; x <= x1; ++x)
    for (int64_t y : {y0, y1})
      if (Contains(*canvas, static_cast<int>(x), static_cast<int>(y)))
        BlendPixel(*canvas, static_cast<int>(x), static_cast<int>(y), kPlaceholderInk.r, kPlaceholderInk.g,
                   kPlaceholderInk.b, 1.f);
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x : {x0, x1})
      if (Contains(*canvas, static_cast<int>(x), static_cast<int>(y)))
        BlendPixel(*canvas, static_cast<int>(x), static_cast<int>(y), kPlaceholderInk.r, kPlaceholderInk.g,
                   kPlaceholderInk.b, 1.f);
  return true;
}

/* The window's background, its placeholders on it: they never change. */
bool Background(const PanelLayout &layout, size_t window, Image *out, std::string *error) {
  // Placeholders are drawn into the background itself because they never change, so PanelPictures
  // keeps them along with the converted background.
  if (!PlainBackground(layout, window, out, error)) return false;
  for (const PlaceholderGauge &box : layout.placeholders)
    if (box.window == window && !DrawPlaceholder(box, out, error)) return false;
  return true;
}

/* A gauge's picture at its size on the panel: `own` as drawn, and `scaled`
 * when the panel gives it another size. Returns the one to place. */
const Image *DrawGauge(const PlacedGauge &g, Image *own, Image *scaled, std::string *error) {
  if (!RenderGauge(*g.host, own, error)) {
    *error = g.host->label() + ": " + *error;
    return nullptr;
  }
  // When the map's size equals the drawn size, `scaled` is left untouched; Render repeats this
  // same test to choose which picture to place, so the two must stay in step.
  if (g.map.scaledWidth == own->width && g.map.scaledHeight == own->height) return own;
  if (!ScaleImage(*own, g.map.scaledWidth, g.map.scaledHeight, scaled, error)) {
    *error = g.host->label() + ": " + *error;
    return nullptr;
  }
  return scaled;
}

WindowRect Intersect(const WindowRect &a, const WindowRect &b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  // Far edges are summed in 64 bits so x + width cannot overflow; for example {0,0,10,10} and
  // {5,5,10,10} give {5,5,5,5}, and no overlap gives the empty rect.
  const int x1 = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int y1 = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  if (x1 <= x0 || y1 <= y0) return WindowRect{};
  return WindowRect{x0, y0, x1 - x0, y1 - y0};
}

WindowRect Union(const WindowRect &a, const WindowRect &b) {
  // Returning the other rect when one is empty lets an empty WindowRect start an accumulation; the
  // result is the bounding box, so {0,0,2,2} and {10,10,2,2} give {0,0,12,12}.
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int64_t x1 = std::max(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t y1 = std::max(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  return WindowRect{x0, y0, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

WindowRect Whole(const Image &image) { return WindowRect{0, 0, image.width, image.height}; }

/* Copies the part of `from`, its top left corner at x, y on `to`, that
 * falls inside `clip` (a part of `to`). */
void Place(const Image &from, int x, int y, const WindowRect &clip, Image *to) {
  // r is in `to`'s pixels, and its source pixel is offset by -x, -y; `clip` must lie inside `to`,
  // because only `from`'s own rect is intersected with it.
  const WindowRect r = Intersect(WindowRect{x, y, from.width, from.height}, clip);
  if (r.empty()) return;
  for (int ty = r.y; ty < r.y + r.height; ++ty)
    std::memcpy(PixelAt(*to, r.x, ty), PixelAt(from, r.x - x, ty - y), static_cast<size_t>(r.width) * 4);
}

}  // namespace

bool RenderWindow(const PanelLayout &layout, const Panel &panel, size_t window, Image *out, std::string *error) {
  // The index is checked before layout.file.windows[window] is read.
  if (window >= layout.file.windows.size()) {
    *error = "no window " + std::to_string(window);
    return false;
  }
  Image canvas;
  if (!Background(layout, window, &canvas, error)) return false;
  for (const PlacedGauge &g : layout.gauges) {
    // Gauges go in file order, so a later gauge lies over an earlier one; gauges of other windows,
    // and gauges the panel does not run, are skipped.
    if (g.window != window || !panel.Runs(*g.host)) continue;
    Image own, scaled;
    const Image *picture = DrawGauge(g, &own, &scaled, error);
    if (!picture) return false;
    // Clipping to the whole canvas cuts off any part of a gauge that falls outside the window.
    Place(*picture, g.place.x, g.place.y, Whole(canvas), &canvas);
  }
  *out = std::move(canvas);
  return true;
}

bool RenderWindowToPng(const PanelLayout &layout, const Panel &panel, size_t window, const std::string &path,
                       std::string *error) {
  Image image;
  // The && means no file is written when rendering fails.
  return RenderWindow(layout, panel, window, &image, error) && WritePng(image, path, error);
}

bool PanelPictures::UpdateGauge(const PlacedGauge &placed, GaugePicture &picture, std::string *error) {
  // key_ is cleared and refilled on each call rather than rebuilt, so its buffer is kept between
  // gauges.
  key_.clear();
  AppendPictureKey(*placed.host, &key_);
  // An equal key means the same picture, so a drawn picture is kept; with reuse off it is always
  // redrawn.
  if (reuse_ && picture.drawn && key_ == picture.key) return true;
  // The picture is marked undrawn before drawing, so a failed draw forces a redraw next time
  // instead of matching a stale key.
  picture.drawn = false;
  if (!DrawGauge(placed, &picture.own, &picture.scaled, error)) return false;
  // The swap stores the new key and hands the old key's buffer back to key_ for the next gauge.
  picture.key.swap(key_);
  picture.drawn = true;
  // A new generation is how Render sees that this gauge's picture changed.
  ++picture.generation;
  return true;
}

bool PanelPictures::Render(const PanelLayout &layout, const Panel &panel, size_t window, std::string *error) {
  if (window >= layout.file.windows.size()) {
    *error = "no window " + std::to_string(window);
    return false;
  }
  // A different layout, or one whose gauge or window count differs, drops every kept picture.
  if (layout_ != &layout || gauges_.size() != layout.gauges.size() || windows_.size() != layout.file.windows.size()) {
    layout_ = &layout;
    gauges_.assign(layout.gauges.size(), GaugePicture{});
    windows_.assign(layout.file.windows.size(), WindowPicture{});
  }
  WindowPicture &w = windows_[window];
  // The background is built once per window unless reuse is off; composed is cleared so the image
  // is then copied whole from it.
  if (!reuse_ || w.background.rgba.empty()) {
    if (!Background(layout, window, &w.background, error)) return false;
    w.composed = false;
  }

  // What the window shows now, and where that differs from its last image.
  std::vector<std::pair<size_t, uint64_t>> shows;
  WindowRect changed;
  size_t before = 0;  // the next of w.shows to match
  // With no composed image yet, nothing can be matched against it, so the whole window counts as
  // changed.
  bool sameGauges = w.composed;
  for (size_t i = 0; i < layout.gauges.size(); ++i) {
    const PlacedGauge &g = layout.gauges[i];
    if (g.window != window || !panel.Runs(*g.host)) continue;
    GaugePicture &picture = gauges_[i];
    if (!UpdateGauge(g, picture, error)) {
      // Clearing composed makes the next Render rebuild the whole image; w.shows is left as it
      // was.
      w.composed = false;
      return false;
    }
    shows.emplace_back(i, picture.generation);
    // The shown gauges are matched in order against the last call's: with [(2,5),(4,1)] before and
    // gauge 2 now at generation 6, only gauge 2's placed rect joins `changed`.
    if (before < w.shows.size() && w.shows[before].first == i) {
      if (w.shows[before].second != picture.generation)
        changed = Union(changed, WindowRect{g.place.x, g.place.y, g.map.scaledWidth, g.map.scaledHeight});
      ++before;
    } else {
      sameGauges = false;
    }
  }
  // Fewer matches than before means a gauge stopped showing, so the whole window is redone.
  if (before != w.shows.size()) sameGauges = false;
  if (!reuse_ || !sameGauges) changed = Whole(w.background);
  // The clip keeps `changed` within the image, so it is safe to pass to Place.
  changed = Intersect(changed, Whole(w.background));

  if (!changed.empty()) {
    // With no composed image, the whole background is copied; otherwise the background is restored
    // only inside `changed`.
    if (!w.composed)
      w.image = w.background;
    else
      Place(w.background, 0, 0, changed, &w.image);
    // Every shown gauge is placed again, not only the changed ones, because an unchanged gauge can
    // overlap the changed area and must keep its file-order stacking.
    for (const auto &shown : shows) {
      const PlacedGauge &g = layout.gauges[shown.first];
      const GaugePicture &picture = gauges_[shown.first];
      const bool scaled = g.map.scaledWidth != picture.own.width || g.map.scaledHeight != picture.own.height;
      Place(scaled ? picture.scaled : picture.own, g.place.x, g.place.y, changed, &w.image);
    }
  }
  // The swap keeps this call's list for the next call to compare against.
  w.shows.swap(shows);
  w.composed = true;
  // `changed` is empty when no shown gauge changed.
  w.changed = changed;
  return true;
}

const Image &PanelPictures::image(size_t window) const {
  // A static empty image gives out-of-range indexes a reference that stays valid.
  static const Image none;
  return window < windows_.size() ? windows_[window].image : none;
}

WindowRect PanelPictures::changed(size_t window) const {
  return window < windows_.size() ? windows_[window].changed : WindowRect{};
}
