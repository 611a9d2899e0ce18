/* panel_checks.cpp - the warnings of a loaded panel: partners listed in an
 * order that leaves a gauge without what it binds, gauges outside their
 * window. */
#include "panel_checks.h"

#include <algorithm>

#include "hosted_gauge.h"
#include "panel_layout.h"

namespace {

std::string At(const std::string &path, const PlacedGauge &g) {
  return path + ":" + std::to_string(g.place.line) + ": " + g.place.module + "!" + g.place.gauge;
}

std::string Names(const std::vector<std::string> &names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + ("\"" + names[i] + "\"");
  return text;
}

/* A gauge binds its partners' names as it starts, and gauges start in the
 * file's order: a name only a later gauge registers is not there yet, and
 * the binding is never made again. Names are grouped by the gauge that
 * registers them, so the fix is one line to move. */
void PartnerOrder(const PanelLayout &layout, const Panel &panel, const std::string &path,
                  std::vector<std::string> *warnings) {
  std::vector<std::vector<std::string>> owned;
  for (const PlacedGauge &g : layout.gauges) owned.push_back(panel.NamedVarsOf(g.host));
  for (size_t i = 0; i < layout.gauges.size(); ++i) {
    const PlacedGauge &binder = layout.gauges[i];
    std::vector<std::vector<std::string>> late(layout.gauges.size());
    std::vector<std::string> nobody;
    for (const std::string &name : binder.host->namedBindRequests()) {
      auto owner = std::find_if(owned.begin(), owned.end(), [&](const std::vector<std::string> &names) {
        return std::find(names.begin(), names.end(), name) != names.end();
      });
      if (owner == owned.end()) {
        // A partner the panel keeps (a script's) is there for everyone.
        if (!panel.Named(name)) nobody.push_back(name);
        continue;
      }
      const size_t j = static_cast<size_t>(owner - owned.begin());
      if (j > i) late[j].push_back(name);
    }
    for (size_t j = 0; j < late.size(); ++j) {
      if (late[j].empty()) continue;
      const PlacedGauge &owner = layout.gauges[j];
      warnings->push_back(At(path, binder) + " binds " + Names(late[j]) + " as it starts, before " +
                          owner.place.module + "!" + owner.place.gauge + " (line " + std::to_string(owner.place.line) +
                          ") registers " + (late[j].size() == 1 ? "it" : "them") + ", so it never finds " +
                          (late[j].size() == 1 ? "it" : "them") + "; list " + owner.place.module + " before it");
    }
    if (!nobody.empty())
      warnings->push_back(At(path, binder) + " binds " + Names(nobody) + ", which no gauge of the panel registers" +
                          "; add the gauge that does (gaugehost info MODULE shows what a gauge registers)");
  }
}

void OutsideWindows(const PanelLayout &layout, const std::string &path, std::vector<std::string> *warnings) {
  for (const PlacedGauge &g : layout.gauges) {
    const PanelWindow &w = layout.file.windows[g.window];
    const int64_t width = w.designWidth, height = layout.heights[g.window];
    const int64_t x0 = g.place.x, y0 = g.place.y;
    const int64_t x1 = x0 + g.map.scaledWidth, y1 = y0 + g.map.scaledHeight;
    const std::string box = " (drawn at " + std::to_string(x0) + ", " + std::to_string(y0) + " to " +
                            std::to_string(x1) + ", " + std::to_string(y1) + ")";
    const std::string window = "[" + w.title + "] (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    if (x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height)
      warnings->push_back(At(path, g) + box + " lies wholly outside its window " + window +
                          ": it is never seen or clicked");
    else if (x0 < 0 || y0 < 0 || x1 > width || y1 > height)
      warnings->push_back(At(path, g) + box + " reaches outside its window " + window +
                          ": the part outside is cut off");
  }
}

}  // namespace

std::vector<std::string> LoadedPanelWarnings(const PanelLayout &layout, const Panel &panel, const std::string &path) {
  std::vector<std::string> warnings;
  PartnerOrder(layout, panel, path, &warnings);
  OutsideWindows(layout, path, &warnings);
  return warnings;
}
