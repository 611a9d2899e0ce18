// panel_file_fuzz.cpp - libFuzzer target for the panel description reader.
// Any text must give either a whole panel whose every value lies in the
// ranges the reader promises, or a message naming the file and, kept, only what
// read well, which must hold to the same ranges.
// Built and run by scripts/fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panel_file.h"

namespace {

bool PlainName(const std::string &name) {
  return !name.empty() && name.size() <= kPanelMaxNameLength && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

bool Check(const PanelFile &panel) {
  std::vector<bool> seen(kPanelMaxNumber + 1);
  for (const PanelWindow &w : panel.windows) {
    if (w.number < 0 || w.number > kPanelMaxNumber || seen[w.number]) return false;
    seen[w.number] = true;
    if (w.designWidth < 1 || w.designWidth > kPanelMaxDesignSize) return false;
    if (w.designHeight && (*w.designHeight < 1 || *w.designHeight > kPanelMaxDesignSize)) return false;
    if (w.position < 0 || w.position > 8 || (w.ident && *w.ident < 0) || w.title.empty()) return false;
    if (!w.background.empty() && !PlainName(w.background)) return false;
    if (w.gauges.size() > kPanelMaxNumber + 1u) return false;
    int previous = -1;
    for (const PanelGauge &g : w.gauges) {
      if (g.number <= previous || g.number > kPanelMaxNumber || !PlainName(g.module) || g.gauge.empty()) return false;
      previous = g.number;
      if (g.x < -kPanelMaxDesignSize || g.x > kPanelMaxDesignSize || g.y < -kPanelMaxDesignSize ||
          g.y > kPanelMaxDesignSize)
        return false;
      if (g.width && (*g.width < 1 || *g.width > kPanelMaxDesignSize)) return false;
      if (g.height && (!g.width || *g.height < 1 || *g.height > kPanelMaxDesignSize)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  PanelFile panel;
  std::string error;
  std::vector<std::string> notes;
  if (ReadPanelFile(text, "fuzz.cfg", &panel, &error, &notes)) {
    if (!Check(panel)) __builtin_trap();
  } else {
    // What a refused file keeps is what read well: as valid as a whole one.
    if (!Check(panel) || error.compare(0, 9, "fuzz.cfg:") != 0 || !notes.empty()) __builtin_trap();
  }
  return 0;
}
