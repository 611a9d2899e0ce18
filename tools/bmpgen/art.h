// art.h - what bmpgen paints: each drawing file (<folder>_art.cpp for a
// gauge's folder, panel_art.cpp for the demo panel) ends with the table of
// its bitmaps, and bmpgen writes every table the gauge list names.
#pragma once

#include "bmp_writer.h"

struct ArtJob {
  const char *path;  // from the repository root
  int id;            // resource id the gauge's .rc gives it, 0 for none
  int width, height;
  IndexedImage (*draw)();
};

// A gauge folder's table is <folder>Art, ended by a row with a null path.
#define GAUGE_ART(folder) extern const ArtJob folder##Art[];
GAUGE_ART(panel)
