/* panel_layout.cpp - loading a panel file's gauges, and hit-testing. */
#include "panel_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "module_library.h"
#include "panel_checks.h"
#include "panel_limits.h"
#include "text_file.h"

namespace {

/* The size of a gauge's own picture: from its origin to the root's far
 * corner, as the renderer draws it. */
bool OwnSize(const HostedGauge &host, int *width, int *height) {
  const Bitmap *root = host.root() ? host.BitmapOf(host.root()) : nullptr;
  if (!root) return false;
  *width = host.root()->x + root->width;
  *height = host.root()->y + root->height;
  return *width > 0 && *height > 0;
}

/* A .bmp file is a 14-byte file header before the DIB that resources keep. */
bool ReadBackground(const std::string &path, Bitmap *out, std::string *error) {
  std::string text, why;
  if (!ReadRegularFile(path, 64u << 20, &text, &why)) {
    *error = "the background " + why;
    return false;
  }
  const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
  if (text.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') {
    *error = "the background " + path + " is not a BMP file";
    return false;
  }
  // bfOffBits: where the pixels start, from the file's first byte.
  const uint32_t pixels = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | static_cast<uint32_t>(bytes[13]) << 24;
  if (pixels < 14 || pixels >= text.size()) {
    *error = "the background " + path + ": its pixel data offset " + std::to_string(pixels) + " lies outside the file";
    return false;
  }
  if (!DecodeDib(bytes + 14, text.size() - 14, out, &why, pixels - 14)) {
    *error = "the background " + path + ": " + why;
    return false;
  }
  return true;
}

std::string At(const std::string &path, int line) { return path + ":" + std::to_string(line) + ": "; }

}  // namespace

int32_t PanelLayout::WindowKey(size_t window) const {
  const PanelWindow &w = file.windows[window];
  return w.ident ? *w.ident : INT32_MIN + w.number;
}

bool PanelLayout::WindowShown(const Panel &panel, size_t window) const {
  return window < file.windows.size() && panel.WindowOpen(WindowKey(window));
}

std::optional<size_t> PanelLayout::FindWindow(const std::string &name) const {
  // A number is a window number, never a title (the panel file refuses a
  // title of digits alone); "005" is window 5.
  const bool digits = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
  const size_t start = digits ? std::min(name.find_first_not_of('0'), name.size() - 1) : 0;
  for (size_t i = 0; i < file.windows.size(); ++i) {
    if (digits) {
      if (name.size() - start <= 2 && file.windows[i].number == std::stoi(name.substr(start))) return i;
    } else if (file.windows[i].title == name) {
      return i;
    }
  }
  return std::nullopt;
}

bool LoadPanel(const std::string &path, const ModulesFolder &modules, Panel *panel, PanelLayout *layout,
               std::string *error, std::vector<std::string> *notes) {
  PanelLayout built;
  if (!ReadPanelFileAt(path, &built.file, error, notes) || !CheckPanelCounts(built.file, path, error)) return false;
  // The reader takes a file with no window (it is well formed), but a panel
  // of nothing would load, draw and check nothing and say so with silence.
  if (built.file.windows.empty()) {
    *error = path + ": no window: a panel needs a [WindowNN] section with its size_mm and gaugeNN lines";
    return false;
  }
  size_t slash = path.find_last_of("/\\");
  built.folder = slash == std::string::npos ? "." : path.substr(0, slash);

  PictureArea area;
  for (const PanelWindow &w : built.file.windows) {
    Bitmap background;
    if (!w.background.empty() && !ReadBackground(built.folder + "/" + w.background, &background, error)) {
      *error = At(path, w.line) + *error;
      return false;
    }
    int height = w.designWidth;
    if (w.designHeight)
      height = *w.designHeight;
    else if (background.width > 0)
      height =
          std::max(1, static_cast<int>(static_cast<int64_t>(background.height) * w.designWidth / background.width));
    if (!area.Add(w.designWidth, height, At(path, w.line) + "[" + w.title + "]", error)) return false;
    built.backgrounds.push_back(std::move(background));
    built.heights.push_back(height);
  }
  // Gauges given both sides are counted before any module is loaded; the
  // others once their own size is known.
  PictureArea declared = area;
  for (const PanelWindow &w : built.file.windows)
    for (const PanelGauge &g : w.gauges)
      if (g.height && !declared.Add(*g.width, *g.height, At(path, g.line) + g.module, error)) return false;

  // Every gauge loads before any starts, so that nothing is half there.
  size_t first = panel->gauges().size();
  auto fail = [&](const std::string &message) {
    panel->RemoveGaugesFrom(first);
    *error = message;
    return false;
  };
  std::set<std::string> loaded;
  for (size_t wi = 0; wi < built.file.windows.size(); ++wi) {
    const PanelWindow &w = built.file.windows[wi];
    for (const PanelGauge &g : w.gauges) {
      std::string module, why;
      if (!ModuleInFolder(g.module, modules, &module, &why)) return fail(At(path, g.line) + why);
      HostedGauge &host = panel->AddGauge(g.module + "!" + g.gauge, built.WindowKey(wi));
      bool again = !loaded.insert(module).second;
      if (!host.Load(module, again)) {
        std::vector<std::string> why = host.violations();
        return fail(At(path, g.line) + g.module + " does not load" + (why.empty() ? "" : ": " + why.front()));
      }
      const char *name = host.header() ? host.header()->name : nullptr;
      if (!name || g.gauge != name)
        return fail(At(path, g.line) + g.module + " has no gauge named \"" + g.gauge + "\"" +
                    (name ? " (its gauge is \"" + std::string(name) + "\")" : ""));
      PlacedGauge placed;
      placed.host = &host;
      placed.window = wi;
      placed.place = g;
      built.gauges.push_back(placed);
    }
  }
  std::set<int32_t> idents;
  for (size_t wi = 0; wi < built.file.windows.size(); ++wi) {
    panel->SetWindowOpen(built.WindowKey(wi), built.file.windows[wi].visible);
    if (built.file.windows[wi].ident) idents.insert(*built.file.windows[wi].ident);
  }
  panel->SetWindowIdents(idents);
  for (PlacedGauge &placed : built.gauges) {
    placed.host->Start();
    int width = 0, height = 0;
    if (!OwnSize(*placed.host, &width, &height))
      return fail(At(path, placed.place.line) + placed.place.module + " has no picture to place");
    placed.map = DrawnSize(width, height, placed.place.width, placed.place.height);
    std::string why;
    if (!area.Add(placed.map.scaledWidth, placed.map.scaledHeight, At(path, placed.place.line) + placed.place.module,
                  &why))
      return fail(why);
  }
  built.warnings = built.file.warnings;
  for (std::string &w : LoadedPanelWarnings(built, *panel, path)) built.warnings.push_back(std::move(w));
  // Every warning starts "PATH:LINE: ".
  auto line = [&](const std::string &w) { return std::atoi(w.c_str() + std::min(w.size(), path.size() + 1)); };
  std::stable_sort(built.warnings.begin(), built.warnings.end(),
                   [&](const std::string &a, const std::string &b) { return line(a) < line(b); });
  *layout = std::move(built);
  return true;
}

WindowHit GaugeAt(const PanelLayout &layout, const Panel &panel, size_t window, int x, int y) {
  WindowHit hit;
  if (!layout.WindowShown(panel, window)) return hit;
  // The gauge drawn last is on top.
  for (auto it = layout.gauges.rbegin(); it != layout.gauges.rend(); ++it) {
    if (it->window != window || !panel.Runs(*it->host)) continue;
    int gx = 0, gy = 0;
    if (!ScaledToGauge(it->map, x - it->place.x, y - it->place.y, &gx, &gy)) continue;
    hit.gauge = &*it;
    hit.x = gx;
    hit.y = gy;
    return hit;
  }
  return hit;
}
