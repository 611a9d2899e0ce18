/* panel_layout.cpp - loading a panel file's gauges, and hit-testing. */
#include "panel_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "background_file.h"
#include "folder_names.h"
#include "module_library.h"
#include "panel_checks.h"
#include "panel_limits.h"
#include "simulator_tree.h"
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

namespace {

/* The background of window `w` looked up as the simulator would (without
 * regard to case) and read; a problem is an error or a warning at its file=
 * line. */
void LoadBackground(const PanelWindow &w, const std::string &path, const std::string &folder, Bitmap *out,
                    std::vector<std::string> *errors, std::vector<std::string> *warnings,
                    std::vector<std::string> *notes) {
  if (w.background.empty()) return;
  const std::string at = At(path, w.backgroundLine);
  const FolderName found = FindInFolder(folder, w.background);
  switch (found.kind) {
    case FolderName::kTwo: errors->push_back(at + "background " + w.background + ": " + TwoFilesMessage(found)); return;
    case FolderName::kMissing:
    case FolderName::kNoFolder:
      errors->push_back(at + "the background " + folder + "/" + w.background +
                        ": does not exist, in any case, in the panel's folder" +
                        (found.near.empty() ? "" : "; did you mean " + found.near + "?"));
      return;
    case FolderName::kOtherCase:
      if (notes)
        notes->push_back(at + "background " + w.background + " is found as " + found.onDisk +
                         ", whose case differs; the simulator ignores case, but write it as on disk");
      break;
    case FolderName::kSame: break;
  }
  std::string error, warning;
  if (!ReadBackground(folder + "/" + found.onDisk, out, &error, &warning))
    errors->push_back(at + error);
  else if (!warning.empty())
    warnings->push_back(at + warning);
}

/* A gauge line's own size for a placeholder: both sides as given, a width
 * alone square, else the stated default. */
void PlaceholderSize(const PanelGauge &g, int *width, int *height) {
  *width = g.width ? *g.width : kPlaceholderSide;
  *height = g.height ? *g.height : *width;
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &l : lines) all += (all.empty() ? "" : "\n") + l;
  return all;
}

/* Messages "PATH:LINE: ..." in line order, each kept where it was among
 * those of its line. */
void ByLine(const std::string &path, std::vector<std::string> *messages) {
  auto line = [&](const std::string &m) { return std::atoi(m.c_str() + std::min(m.size(), path.size() + 1)); };
  std::stable_sort(messages->begin(), messages->end(),
                   [&](const std::string &a, const std::string &b) { return line(a) < line(b); });
}

}  // namespace

bool LoadPanel(const std::string &path, const ModulesFolder &named, Panel *panel, PanelLayout *layout,
               std::string *error, std::vector<std::string> *notes, const PanelLoadOptions &options) {
  PanelLayout built;
  built.modules = ModulesForPanel(path, named);
  std::vector<std::string> errors;
  std::string readError;
  if (!ReadPanelFileAt(path, &built.file, &readError, notes))
    for (size_t start = 0; start <= readError.size();) {  // one mistake a line
      const size_t end = std::min(readError.find('\n', start), readError.size());
      errors.push_back(readError.substr(start, end - start));
      start = end + 1;
    }
  if (!CheckPanelCounts(built.file, path, error)) return false;  // a limit: nothing past it is looked at
  size_t slash = path.find_last_of("/\\");
  built.folder = slash == std::string::npos ? "." : path.substr(0, slash);
  // The backgrounds and modules of what did read are looked at even when
  // some lines are wrong, so that one run says every mistake.
  for (const PanelWindow &w : built.file.windows) {
    Bitmap background;
    LoadBackground(w, path, built.folder, &background, &errors, &built.warnings, notes);
    built.backgrounds.push_back(std::move(background));
  }
  // The reader takes a file with no window (it is well formed), but a panel
  // of nothing would load, draw and check nothing and say so with silence.
  if (errors.empty() && built.file.windows.empty()) {
    *error = path + ": no window: a panel needs a [WindowNN] section with its size_mm and gaugeNN lines";
    return false;
  }
  // The limits on pictures are kept before any module is looked for; one
  // is said alone, with nothing past it looked at.
  PictureArea area;
  auto limit = [&](const std::string &message) {
    errors.push_back(message);
    ByLine(path, &errors);
    *error = Joined(errors);
    return false;
  };
  std::string why;
  for (size_t wi = 0; wi < built.file.windows.size(); ++wi) {
    const PanelWindow &w = built.file.windows[wi];
    const Bitmap &background = built.backgrounds[wi];
    int height = w.designWidth;
    if (w.designHeight)
      height = *w.designHeight;
    else if (background.width > 0)
      height =
          std::max(1, static_cast<int>(static_cast<int64_t>(background.height) * w.designWidth / background.width));
    if (!area.Add(w.designWidth, height, At(path, w.line) + "[" + w.title + "]", &why)) return limit(why);
    built.heights.push_back(height);
  }
  // Gauges given both sides are counted before any module is loaded; the
  // others once their own size is known.
  PictureArea declared = area;
  for (const PanelWindow &w : built.file.windows)
    for (const PanelGauge &g : w.gauges)
      if (g.height && !declared.Add(*g.width, *g.height, At(path, g.line) + g.module, &why)) return limit(why);
  struct Found {
    std::string file;  // empty: a placeholder
  };
  std::vector<std::vector<Found>> found(built.file.windows.size());
  // A module not here, its name made small, to its lines and what its
  // first line's lookup said.
  std::map<std::string, std::vector<int>> foreign;
  std::map<std::string, std::string> foreignWhy;
  for (size_t wi = 0; wi < built.file.windows.size(); ++wi)
    for (const PanelGauge &g : built.file.windows[wi].gauges) {
      std::string file, why, note;
      const ModuleLookup lookup = LookUpModule(g.module, built.modules, &file, &why, &note);
      if (!note.empty() && notes) notes->push_back(At(path, g.line) + note);
      if (lookup == ModuleLookup::kError) errors.push_back(At(path, g.line) + why);
      if (lookup == ModuleLookup::kMissing) {
        const std::string key = LowerAscii(g.module);
        if (!foreign.count(key)) foreignWhy[key] = why;
        foreign[key].push_back(g.line);
      }
      found[wi].push_back(Found{lookup == ModuleLookup::kFound ? file : ""});
    }
  // One message a module not here, at its first line, with every line of it.
  for (const auto &[key, lines] : foreign) {
    std::string list;
    for (size_t i = 0; i < lines.size(); ++i) list += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
    const std::string what = foreignWhy[key] + (options.strict ? "" : "; its gauges are drawn as boxes") + " (line" +
                             (lines.size() == 1 ? " " : "s ") + list + ")";
    (options.strict ? errors : built.foreign).push_back(At(path, lines.front()) + what);
  }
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
    for (size_t gi = 0; gi < w.gauges.size(); ++gi) {
      const PanelGauge &g = w.gauges[gi];
      const std::string &module = found[wi][gi].file;
      if (module.empty()) {
        PlaceholderGauge box;
        box.window = wi;
        box.place = g;
        PlaceholderSize(g, &box.width, &box.height);
        built.placeholders.push_back(box);
        continue;
      }
      HostedGauge &host = panel->AddGauge(g.module + "!" + g.gauge, built.WindowKey(wi));
      bool again = !loaded.insert(module).second;
      if (!host.Load(module, again)) {
        std::vector<std::string> why = host.violations();
        errors.push_back(At(path, g.line) + g.module + " does not load" + (why.empty() ? "" : ": " + why.front()));
        continue;
      }
      const char *name = host.header() ? host.header()->name : nullptr;
      if (!name || g.gauge != name) {
        errors.push_back(At(path, g.line) + g.module + " has no gauge named \"" + g.gauge + "\"" +
                         (name ? " (its gauge is \"" + std::string(name) + "\")" : ""));
        continue;
      }
      PlacedGauge placed;
      placed.host = &host;
      placed.window = wi;
      placed.place = g;
      built.gauges.push_back(placed);
    }
  }
  // Gauges are loaded even when lines are wrong, to find the gauge names
  // their modules have not got in the same run; none stays.
  if (!errors.empty()) {
    ByLine(path, &errors);
    return fail(Joined(errors));
  }
  for (const PlaceholderGauge &box : built.placeholders)
    if (!area.Add(box.width, box.height, At(path, box.place.line) + box.place.module, error)) return fail(*error);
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
  for (const std::string &w : built.file.warnings) built.warnings.push_back(w);
  for (const std::string &w : built.foreign) built.warnings.push_back(w);
  for (std::string &w : LoadedPanelWarnings(built, *panel, path)) built.warnings.push_back(std::move(w));
  ByLine(path, &built.warnings);
  *layout = std::move(built);
  return true;
}

WindowHit GaugeAt(const PanelLayout &layout, const Panel &panel, size_t window, int x, int y) {
  WindowHit hit;
  if (!layout.WindowShown(panel, window)) return hit;
  // The gauge drawn last is on top; placeholders lie under every gauge,
  // drawn on the background.
  for (auto it = layout.gauges.rbegin(); it != layout.gauges.rend(); ++it) {
    if (it->window != window || !panel.Runs(*it->host)) continue;
    int gx = 0, gy = 0;
    if (!ScaledToGauge(it->map, x - it->place.x, y - it->place.y, &gx, &gy)) continue;
    hit.gauge = &*it;
    hit.x = gx;
    hit.y = gy;
    return hit;
  }
  for (auto it = layout.placeholders.rbegin(); it != layout.placeholders.rend(); ++it)
    if (it->window == window && x >= it->place.x && y >= it->place.y && x - it->place.x < it->width &&
        y - it->place.y < it->height) {
      hit.placeholder = &*it;
      return hit;
    }
  return hit;
}

void RecordPlaceholderClick(const PlaceholderGauge &box, Panel *panel) {
  panel->Record("note", box.place.module + "!" + box.place.gauge, 0, 0,
                "click on the placeholder of line " + std::to_string(box.place.line) +
                    ": its module is not here, so nothing happens");
}

WindowClick ClickAt(const PanelLayout &layout, Panel *panel, size_t window, int x, int y, uint32_t events) {
  WindowClick click;
  click.shown = layout.WindowShown(*panel, window);
  if (!click.shown) return click;
  click.hit = GaugeAt(layout, *panel, window, x, y);
  if (click.hit.gauge)
    click.handled = click.hit.gauge->host->Click(click.hit.x, click.hit.y, events);
  else if (click.hit.placeholder)
    RecordPlaceholderClick(*click.hit.placeholder, panel);
  return click;
}
