/* panel_command.h - `gaugehost panel`: loads a panel file, says what in it
 * is likely a mistake, and draws its windows in the state the command line
 * gives (tokens set, windows opened, ticks run); with --check it only
 * checks. */
#ifndef GAUGE_HOST_PANEL_COMMAND_H
#define GAUGE_HOST_PANEL_COMMAND_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modules_folder.h"

struct PanelCommand {
  std::string file;
  std::string outDir = ".";
  ModulesFolder modules;  // where its gauge lines' modules are found
  bool simulator = true;
  bool check = false;
  bool strict = false;  // a module not in the folder is an error, not a box
  bool allWindows = false;
  std::vector<std::string> sets;   // TOKEN=VALUE, in order
  std::vector<std::string> opens;  // window numbers or titles
  std::optional<std::string> ticks;
  std::optional<std::string> screen;  // WxH, or empty for the default size
};

/* Runs the command. A mistake of the command line (a token or window the
 * panel does not know, a malformed value) goes to `usage`, whose result is
 * returned; otherwise 0 when everything was drawn (or, checking, nothing
 * was found), 1 when the panel would not load, a gauge broke the host's
 * rules, a window could not be written or a check found something. */
int RunPanelCommand(const PanelCommand &command, const std::function<int(const std::string &)> &usage);

#endif
