/* panel_limits.h - how much one panel may load: gauges, gauges of one
 * module (each past the first is a private copy of the module's file) and
 * picture area, all checked before a module is loaded where the panel file
 * tells, so that a panel inside the file's own rules cannot exhaust the
 * machine. */
#ifndef GAUGE_HOST_PANEL_LIMITS_H
#define GAUGE_HOST_PANEL_LIMITS_H

#include <cstddef>
#include <string>

#include "panel_file.h"
#include "scale_map.h"

/* Gauges in the whole panel, every window counted. */
constexpr size_t kPanelMaxGauges = 256;
/* Gauges of one module in the panel. */
constexpr size_t kPanelMaxGaugesOfOneModule = 32;
/* Pixels of every window's canvas and every gauge at its drawn size, added
 * up: 64 Mi pixels, 256 MiB as the renderer keeps them. */
constexpr long long kPanelMaxPictureArea = 4 * kScaleMaxPixels;

/* Refuses a panel file with more gauges than kPanelMaxGauges or more of one
 * module than kPanelMaxGaugesOfOneModule, naming the line of the first
 * gauge past the limit: "PATH:LINE: what". */
bool CheckPanelCounts(const PanelFile &file, const std::string &path, std::string *error);

/* The panel's picture area as it is added up. */
class PictureArea {
 public:
  /* Adds a picture of width x height; refuses one DrawableSize refuses, and
   * one that takes the sum past kPanelMaxPictureArea. `what` names it in the
   * message ("PATH:LINE: [Main panel]"). */
  bool Add(long long width, long long height, const std::string &what, std::string *error);
  long long total() const { return total_; }

 private:
  long long total_ = 0;
};

#endif
