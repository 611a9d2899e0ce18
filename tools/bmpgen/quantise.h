// quantise.h - reduces a painted canvas to a 256-colour palette image.
#pragma once

#include "bmp_writer.h"
#include "canvas.h"

// Palette entry 0 is always black (0, 0, 0). The host treats that colour as
// see-through in images drawn with transparency, so a picture that is laid
// over another either keeps black for its see-through parts only, or uses
// it freely where it is the background itself.
enum class BlackUse {
  Opaque,       // black is an ordinary colour of the picture (backgrounds)
  Transparent,  // black only where the canvas is (nearly) uncovered
};

// Builds a palette for this picture alone (median cut, refined by a few
// rounds of k-means) and maps each pixel to its nearest entry. The result is
// the same on every run.
IndexedImage Quantise(const Canvas &canvas, BlackUse black);
