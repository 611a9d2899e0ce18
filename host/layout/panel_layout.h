/* panel_layout.h - a panel as its panel file lays it out: which gauge sits
 * where in which window. Loads a panel file into a Panel, and finds the
 * gauge a click at a point of a window reaches.
 *
 * A window is drawn and clicked in its design units (size_mm), one unit a
 * pixel. A gauge given no size is drawn at its own size, the canvas of its
 * picture (the root's position plus its bitmap); given a size it is
 * resampled to it, and a click is mapped back to its own pixels by the
 * arithmetic the resampling uses (scale_map.h).
 */
#ifndef GAUGE_HOST_PANEL_LAYOUT_H
#define GAUGE_HOST_PANEL_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "hosted_gauge.h"
#include "modules_folder.h"
#include "panel.h"
#include "panel_file.h"
#include "scale_map.h"

struct PlacedGauge {
  HostedGauge *host = nullptr;
  size_t window = 0;  // index into PanelLayout::file.windows
  PanelGauge place;
  ScaleMap map{0, 0, 0, 0};  // the gauge's own size and its drawn size
};

/* A gauge line whose module is not in the modules folder (every real panel
 * has gauges of other makers): a box labelled with its line's name, drawn
 * on the window's background under every running gauge, that a click does
 * nothing to. */
struct PlaceholderGauge {
  size_t window = 0;  // index into PanelLayout::file.windows
  PanelGauge place;
  int width = 0, height = 0;  // the line's size, else kPlaceholderSide
};
/* A placeholder's side when its line gives no size; a width alone makes it
 * square. */
constexpr int kPlaceholderSide = 100;

struct PanelLayout {
  PanelFile file;
  std::string folder;                          // the panel file's folder
  std::vector<Bitmap> backgrounds;             // one a window; width 0 for none
  std::vector<int> heights;                    // each window's design height
  std::vector<PlacedGauge> gauges;             // in file order, window by window
  std::vector<PlaceholderGauge> placeholders;  // in file order, window by window
  /* One warning a module not here, "FILE:LINE: ..." at its first line,
   * naming every line of it; each is in `warnings` too. Not a mistake: a
   * check that finds nothing else finds no problem. */
  std::vector<std::string> foreign;
  ModulesFolder modules;  // where the gauge lines' modules were looked for
  /* What loads but is likely a mistake (panel_file.h, panel_checks.h),
   * "FILE:LINE: what", in line order. Every command that loads a panel
   * says them. */
  std::vector<std::string> warnings;

  /* The ident the panel keeps the window's state under: its own ident, or
   * one of the panel's for a window no gauge can show or hide. */
  int32_t WindowKey(size_t window) const;
  bool WindowShown(const Panel &panel, size_t window) const;
  /* A window by its number ("0", "00", as in [Window00]) or its title. */
  std::optional<size_t> FindWindow(const std::string &numberOrTitle) const;
};

struct PanelLoadOptions {
  /* A module not in the modules folder is an error, not a placeholder: for
   * a designer's CI that must know every gauge runs. */
  bool strict = false;
};

/* Reads the panel file at `path`, loads each gauge it names from the
 * modules folder (by its name, as modules_folder.h finds it, in the
 * simulator's Gauges folder where simulator_tree.h finds one) into `panel`
 * in file order, gives each window its state at load and starts every
 * gauge. A gauge line whose module is not there is a placeholder, and a
 * warning once a module naming its lines. All or nothing on an error (the
 * file's, a file with no window, a gauge its module has not got, a
 * background that cannot be read, a gauge that does not load): `panel`
 * keeps no gauge of the file and *error says every mistake found, one
 * "FILE:LINE: what" a line, in line order. Notes say what was found in
 * another case than written. */
bool LoadPanel(const std::string &path, const ModulesFolder &modules, Panel *panel, PanelLayout *layout,
               std::string *error, std::vector<std::string> *notes, const PanelLoadOptions &options = {});
/* The same, with a folder named by the caller (--modules). */
inline bool LoadPanel(const std::string &path, const std::string &moduleDir, Panel *panel, PanelLayout *layout,
                      std::string *error, std::vector<std::string> *notes, const PanelLoadOptions &options = {}) {
  return LoadPanel(path, ModulesFolder{moduleDir, ""}, panel, layout, error, notes, options);
}

/* The gauge on top at x, y of a shown window, with the point in the gauge's
 * own pixels; null when the window is shut or no running gauge is there,
 * and then `placeholder` is the one there, if any. */
struct WindowHit {
  const PlacedGauge *gauge = nullptr;
  const PlaceholderGauge *placeholder = nullptr;
  int x = 0, y = 0;
};
WindowHit GaugeAt(const PanelLayout &layout, const Panel &panel, size_t window, int x, int y);

/* What a click on a placeholder does: nothing, but a "note" line in the
 * panel's trace says so, so that a designer sees the click arrived. */
void RecordPlaceholderClick(const PlaceholderGauge &box, Panel *panel);

/* What a click at a point of a window reached (ClickAt). */
struct WindowClick {
  bool shown = false;  // the window was shown; a click on a shut one reaches nothing
  WindowHit hit;       // the gauge on top there, or else the placeholder there, or neither
  /* The handler's result, when a clickable area of the gauge took the
   * events at that point; nothing when the click fell on the gauge
   * between its areas. */
  std::optional<int32_t> handled;
};

/* A mouse event at x, y of a window, as the simulator gives it: to the
 * gauge on top there (GaugeAt), whose handler runs at once; on a
 * placeholder nothing happens but the trace's note (RecordPlaceholderClick).
 * The one way the page, a script and the benchmark click a panel. */
WindowClick ClickAt(const PanelLayout &layout, Panel *panel, size_t window, int x, int y, uint32_t events);

#endif
