// font.cpp - glyph rendering with stb_truetype (compiled in stb_impl.cpp).
#include "font.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

namespace {
// The constructor prepends this directory to the file name it is given.
const char kFontDirectory[] = "/usr/share/fonts/truetype/liberation/";
}

// Keeps stbtt_fontinfo behind a forward-declared struct, so font.h needs no stb header.
struct Font::Info {
  stbtt_fontinfo font;
};

// stbtt_fontinfo refers into data_, so data_ must live as long as info_ and never be reassigned;
// copying is deleted in the header. An empty or unreadable file ends the program with status 1.
Font::Font(const std::string &fileName) : info_(new Info) {
  const std::string path = kFontDirectory + fileName;
  std::ifstream file(path, std::ios::binary);
  data_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (data_.empty() || !stbtt_InitFont(&info_->font, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
    std::fprintf(stderr, "bmpgen: cannot load font %s (install fonts-liberation)\n", path.c_str());
    std::exit(1);
  }
}

Font::~Font() { delete info_; }

// Sums each glyph's advance scaled to pixels; tracking and kerning go only between letters, so the
// last letter adds neither. Each byte is taken as a code point 0..255.
float Font::Width(const std::string &text, float size, float tracking) const {
  const float scale = stbtt_ScaleForMappingEmToPixels(&info_->font, size);
  float x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info_->font, static_cast<unsigned char>(text[i]), &advance, &bearing);
    x += advance * scale;
    if (i + 1 < text.size()) {
      x += tracking;
      x += scale * stbtt_GetCodepointKernAdvance(&info_->font, static_cast<unsigned char>(text[i]),
                                                 static_cast<unsigned char>(text[i + 1]));
    }
  }
  return x;
}

// The top of the 'H' box in font units, scaled to pixels.
float Font::CapHeight(float size) const {
  int x0, y0, x1, y1;
  stbtt_GetCodepointBox(&info_->font, 'H', &x0, &y0, &x1, &y1);
  return y1 * stbtt_ScaleForMappingEmToPixels(&info_->font, size);
}

void Font::Draw(Canvas &canvas, const std::string &text, float x, float y, float size, Colour colour, Align align,
                float tracking, float opacity) const {
  const float scale = stbtt_ScaleForMappingEmToPixels(&info_->font, size);
  // Centre moves the start left by half the width, Right by the whole width.
  if (align != Align::Left) x -= Width(text, size, tracking) * (align == Align::Centre ? 0.5f : 1.f);
  for (size_t i = 0; i < text.size(); ++i) {
    const int cp = static_cast<unsigned char>(text[i]);
    // Glyphs land on fractional positions; stb renders them shifted so
    // spacing stays even at these small sizes.
    const float fx = std::floor(x), fy = std::floor(y);
    // The fractional parts go to stb so each glyph is rendered at its exact offset rather than
    // snapped.
    const float shiftX = x - fx, shiftY = y - fy;
    int w = 0, h = 0, ox = 0, oy = 0;
    unsigned char *bitmap =
        stbtt_GetCodepointBitmapSubpixel(&info_->font, scale, scale, shiftX, shiftY, cp, &w, &h, &ox, &oy);
    // Glyph coverage 0..255 becomes 0..1, scaled by opacity, and is blended in the text colour.
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u)
        canvas.Blend(static_cast<int>(fx) + ox + u, static_cast<int>(fy) + oy + v, colour,
                     bitmap[v * w + u] / 255.f * opacity);
    // stb allocates a fresh bitmap for each glyph, so each is freed here.
    stbtt_FreeBitmap(bitmap, nullptr);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info_->font, cp, &advance, &bearing);
    x += advance * scale + tracking;
    if (i + 1 < text.size())
      x += scale * stbtt_GetCodepointKernAdvance(&info_->font, cp, static_cast<unsigned char>(text[i + 1]));
  }
}

void Font::DrawCentred(Canvas &canvas, const std::string &text, float cx, float cy, float size, Colour colour,
                       float tracking, float opacity) const {
  // A whole-pixel baseline keeps the feet of small capitals sharp.
  Draw(canvas, text, cx, std::round(cy + CapHeight(size) / 2), size, colour, Align::Centre, tracking, opacity);
}
