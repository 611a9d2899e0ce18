/* panel_checks.h - what a loaded panel does that its designer hardly meant,
 * though every line of its file is valid: a gauge that looks for a named
 * variable before the gauge that registers it has started, or one drawn
 * wholly or partly outside its window. Each is a warning, "FILE:LINE: what",
 * at the gauge's line, with what to change. */
#ifndef GAUGE_HOST_PANEL_CHECKS_H
#define GAUGE_HOST_PANEL_CHECKS_H

#include <string>
#include <vector>

#include "panel.h"

struct PanelLayout;

/* Looks at `layout` as LoadPanel left it, before the panel's first tick:
 * the names each gauge bound as it started are the ones it looked for.
 * `path` is what the warnings call the file. */
std::vector<std::string> LoadedPanelWarnings(const PanelLayout &layout, const Panel &panel, const std::string &path);

#endif
