/* panel_limits.cpp - counting a panel's gauges and adding up its pictures. */
#include "panel_limits.h"

#include <map>

bool CheckPanelCounts(const PanelFile &file, const std::string &path, std::string *error) {
  size_t gauges = 0;
  std::map<std::string, size_t> ofModule;
  for (const PanelWindow &window : file.windows)
    for (const PanelGauge &gauge : window.gauges) {
      // Every message starts "PATH:LINE: " with the line of the gauge that crossed a limit, so the
      // gauge named is the first one past it.
      const std::string at = path + ":" + std::to_string(gauge.line) + ": ";
      // The count includes this gauge: with kPanelMaxGauges at 256, the 257th gauge over all
      // windows fails here.
      if (++gauges > kPanelMaxGauges) {
        *error = at + "more than " + std::to_string(kPanelMaxGauges) + " gauges in one panel";
        return false;
      }
      // Module names compare as the file system of a simulator's machine does.
      std::string key;
      // Only ASCII A to Z are folded, so "ADI.gau" and "adi.GAU" share one count; the message
      // still shows the name as written.
      for (char c : gauge.module) key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      // operator[] starts an unseen module at zero before the increment.
      if (++ofModule[key] > kPanelMaxGaugesOfOneModule) {
        *error = at + "more than " + std::to_string(kPanelMaxGaugesOfOneModule) + " gauges of " + gauge.module +
                 " in one panel";
        return false;
      }
    }
  return true;
}

bool PictureArea::Add(long long width, long long height, const std::string &what, std::string *error) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (!DrawableSize(width, height)) {
    *error = what + " would be drawn at " + size + ", more than a panel draws: " + DrawableSizeRule();
    return false;
  }
  // The area is added before the check, so once past the limit total_ stays past it and every
  // later Add fails too.
  total_ += width * height;
  if (total_ > kPanelMaxPictureArea) {
    *error = what + " at " + size + " takes the panel's pictures past " + std::to_string(kPanelMaxPictureArea) +
             " pixels, windows and gauges added up";
    return false;
  }
  return true;
}
