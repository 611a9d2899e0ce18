/* text_raster.h - draws a string element's text box: the box filled with
 * its background, one line of text centred in it, each character in its
 * own colour, in a TrueType face that stands in for the Windows font. */
#ifndef GAUGE_HOST_TEXT_RASTER_H
#define GAUGE_HOST_TEXT_RASTER_H

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

struct TextBox {
  int64_t x, y, width, height;  // on the canvas
  Colour background;
  std::string face;            // the Windows face name the gauge declares
  bool fillBackground = true;  // false: the dial shows through around the text
};

/* The font file that stands in for a Windows face: "Courier New" is drawn
 * in Liberation Mono, "Arial" and every other face in Liberation Sans. */
std::string FontFileFor(const std::string &face);

/* Where the system's Liberation fonts are; under Wine through drive Z:. */
std::string FontDirectory();

/* Fills the box and draws `text` in it; `colours` gives each character's
 * colour (one per character). The text is sized so that capitals take about
 * half the box's height, smaller when it would not fit the width, and
 * nothing is drawn outside the box. False, with the reason, when the font
 * cannot be loaded (the box is still filled). */
bool DrawTextBox(Image &canvas, const TextBox &box, const std::string &text, const std::vector<Colour> &colours,
                 std::string *error);

#endif
