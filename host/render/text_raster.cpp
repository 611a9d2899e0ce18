/* text_raster.cpp - text boxes drawn with stb_truetype. Its implementation
 * is kept private to this file (STBTT_STATIC). */
#include "text_raster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "text_file.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

/* Capitals take this share of the box's height, unless the width forbids. */
const double kCapShare = 0.5;
/* Pixels kept clear at each side of the text when it has to shrink. */
const double kSideMargin = 1.0;
/* No glyph taller than this is rasterised, whatever box a gauge declares. */
const double kMaxCapPixels = 512.0;
/* Boxes beyond this many pixels from the origin get their fill but no text:
 * it keeps every glyph position well inside an int. */
const int64_t kFarAway = int64_t(1) << 24;

/* Far above the Liberation faces (140 KB): a larger file is no font. */
const size_t kMaxFontBytes = 32u << 20;

struct FontFile {
  std::string data;
  stbtt_fontinfo info;
};

std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

/* Fonts stay loaded for the life of the program: every render uses the
 * same two faces. */
const FontFile *LoadFont(const std::string &file, std::string *error) {
  static std::map<std::string, std::unique_ptr<FontFile>> cache;
  auto found = cache.find(file);
  if (found != cache.end()) return found->second.get();
  const std::string path = FontDirectory() + file;
  auto font = std::make_unique<FontFile>();
  std::string why;
  if (!ReadRegularFile(path, kMaxFontBytes, &font->data, &why)) {
    *error = "cannot read the font " + why;
    return nullptr;
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(font->data.data());
  const int offset = font->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes, 0);
  if (offset < 0 || !stbtt_InitFont(&font->info, bytes, offset)) {
    *error = "not a TrueType font: " + path;
    return nullptr;
  }
  return (cache[file] = std::move(font)).get();
}

/* The part of the box that lies on the canvas, as [x0, x1) x [y0, y1). */
struct Clip {
  int x0, y0, x1, y1;
};

Clip ClipBox(const Image &canvas, const TextBox &box) {
  auto limit = [](int64_t v, int size) { return static_cast<int>(std::clamp<int64_t>(v, 0, size)); };
  const int64_t width = std::max<int64_t>(box.width, 0), height = std::max<int64_t>(box.height, 0);
  return Clip{limit(box.x, canvas.width), limit(box.y, canvas.height), limit(box.x + width, canvas.width),
              limit(box.y + height, canvas.height)};
}

}  // namespace

/* The build names another folder where the system's is seen differently:
 * under Wine, through drive Z:. */
#ifndef GAUGE_FONT_DIRECTORY
#define GAUGE_FONT_DIRECTORY "/usr/share/fonts/truetype/liberation/"
#endif

std::string FontDirectory() { return GAUGE_FONT_DIRECTORY; }

std::string FontFileFor(const std::string &face) {
  if (Lower(face) == "courier new") return "LiberationMono-Regular.ttf";
  return "LiberationSans-Regular.ttf";
}

bool DrawTextBox(Image &canvas, const TextBox &box, const std::string &text, const std::vector<Colour> &colours,
                 std::string *error) {
  const Clip clip = ClipBox(canvas, box);
  if (box.fillBackground)
    for (int y = clip.y0; y < clip.y1; ++y)
      for (int x = clip.x0; x < clip.x1; ++x)
        BlendPixel(canvas, x, y, box.background.r, box.background.g, box.background.b, 1.f);

  const FontFile *font = LoadFont(FontFileFor(box.face), error);
  if (!font) return false;
  if (text.empty() || clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return true;
  if (box.x < -kFarAway || box.y < -kFarAway || box.width > kFarAway || box.height > kFarAway) return true;
  const stbtt_fontinfo *info = &font->info;

  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(info, &ascent, &descent, &lineGap);
  int capX0, capY0, capX1, capY1;
  double cap = stbtt_GetCodepointBox(info, 'H', &capX0, &capY0, &capX1, &capY1) ? capY1 : 0.7 * ascent;
  if (cap <= 0) cap = ascent > 0 ? ascent : 1;
  const double line = std::max(ascent - descent, 1);

  // The line's width in font units, kerning included.
  std::vector<int> codes;
  for (char c : text) codes.push_back(static_cast<unsigned char>(c));
  double units = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    int advance, bearing;
    stbtt_GetCodepointHMetrics(info, codes[i], &advance, &bearing);
    units += advance;
    if (i + 1 < codes.size()) units += stbtt_GetCodepointKernAdvance(info, codes[i], codes[i + 1]);
  }

  const double boxWidth = static_cast<double>(box.width), boxHeight = static_cast<double>(box.height);
  double scale = std::min(kCapShare * boxHeight, kMaxCapPixels) / cap;
  const double room = boxWidth > 2 * kSideMargin ? boxWidth - 2 * kSideMargin : boxWidth;
  if (units > 0 && units * scale > room) scale = room / units;
  if (line * scale > boxHeight) scale = boxHeight / line;
  if (!(scale > 0)) return true;

  // Centred as Windows centres one line: the text's width, and the line's
  // ascent-to-descent cell, in the middle of the box.
  double penX = static_cast<double>(box.x) + (boxWidth - units * scale) / 2;
  const double baseline = static_cast<double>(box.y) + (boxHeight - line * scale) / 2 + ascent * scale;
  const float fs = static_cast<float>(scale);
  const int baseY = static_cast<int>(std::floor(baseline));
  const float shiftY = static_cast<float>(baseline - baseY);
  std::vector<unsigned char> glyph;
  for (size_t i = 0; i < codes.size(); ++i) {
    const int left = static_cast<int>(std::floor(penX));
    const float shiftX = static_cast<float>(penX - left);
    int gx0, gy0, gx1, gy1;
    stbtt_GetCodepointBitmapBoxSubpixel(info, codes[i], fs, fs, shiftX, shiftY, &gx0, &gy0, &gx1, &gy1);
    const int gw = gx1 - gx0, gh = gy1 - gy0;
    if (gw > 0 && gh > 0) {
      glyph.assign(static_cast<size_t>(gw) * gh, 0);
      stbtt_MakeCodepointBitmapSubpixel(info, glyph.data(), gw, gh, gw, fs, fs, shiftX, shiftY, codes[i]);
      const Colour colour = i < colours.size() ? colours[i] : Colour{255, 255, 255};
      for (int gy = 0; gy < gh; ++gy) {
        const int y = baseY + gy0 + gy;
        if (y < clip.y0 || y >= clip.y1) continue;
        for (int gx = 0; gx < gw; ++gx) {
          const int x = left + gx0 + gx;
          if (x < clip.x0 || x >= clip.x1) continue;
          const unsigned char cover = glyph[static_cast<size_t>(gy) * gw + gx];
          if (cover) BlendPixel(canvas, x, y, colour.r, colour.g, colour.b, cover / 255.f);
        }
      }
    }
    int advance, bearing;
    stbtt_GetCodepointHMetrics(info, codes[i], &advance, &bearing);
    penX += advance * scale;
    if (i + 1 < codes.size()) penX += stbtt_GetCodepointKernAdvance(info, codes[i], codes[i + 1]) * scale;
  }
  return true;
}
