// font.h - TrueType text (Liberation fonts through stb_truetype) painted
// anti-aliased onto a canvas.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

enum class Align { Left, Centre, Right };

class Font {
 public:
  // Loads a font of /usr/share/fonts/truetype/liberation by file name, e.g.
  // "LiberationSans-Bold.ttf". Stops the program if the file is missing.
  explicit Font(const std::string &fileName);
  ~Font();
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;

  // Sizes are the em size in pixels. Widths include kerning.
  float Width(const std::string &text, float size, float tracking = 0) const;
  // Height of a capital letter above the baseline, in pixels.
  float CapHeight(float size) const;

  // Paints text with its baseline at y; x is the left end, the centre or the
  // right end as `align` says. `tracking` adds space between letters.
  void Draw(Canvas &canvas, const std::string &text, float x, float y, float size, Colour colour,
            Align align = Align::Left, float tracking = 0, float opacity = 1) const;
  // Same, with the capitals centred on (cx, cy).
  void DrawCentred(Canvas &canvas, const std::string &text, float cx, float cy, float size, Colour colour,
                   float tracking = 0, float opacity = 1) const;

 private:
  std::vector<unsigned char> data_;
  struct Info;
  Info *info_;
};
