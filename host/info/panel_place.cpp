/* panel_place.cpp - the gauge line ready to paste into a panel file, and
 * where it goes. */
#include "panel_place.h"

#include <cstring>
#include <filesystem>

namespace {

struct WindowNeed {
  const char *gauge;
  int32_t ident;
};

const WindowNeed kWindowNeeds[] = {
    {"KORV_NAV_ADF", kRadioWindowIdent},
};

}  // namespace

int32_t WindowIdentFor(const std::string &gauge) {
  for (const WindowNeed &need : kWindowNeeds)
    if (gauge == need.gauge) return need.ident;
  return 0;
}

std::string PanelLine(const GaugeInfo &info) {
  // The panel names the file without its suffix, whichever build it is.
  const std::string file = std::filesystem::path(info.file).stem().string();
  return "gauge00=" + file + "!" + info.gauge + ", 0, 0, " + std::to_string(info.width) + ", " +
         std::to_string(info.height);
}

std::string PanelPlacement(const GaugeInfo &info) {
  const int32_t ident = WindowIdentFor(info.gauge);
  std::string place = ident ? "in the window with ident=" + std::to_string(ident) +
                                  " (visible=0: the avionics master's button shows it)"
                            : "in any window";
  const std::vector<std::string> &partners = info.boundAtStart;
  if (!partners.empty()) {
    place += ", listed after the gauge that registers ";
    for (size_t i = 0; i < partners.size(); ++i)
      place += (i == 0 ? "" : i + 1 == partners.size() ? " and " : ", ") + ("`" + partners[i] + "`");
    place += " (gauges start in the file's order, and this one looks for those names once, as it starts)";
  }
  return place;
}
