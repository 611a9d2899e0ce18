/* carried_modules.h - the modules linked into the browser's program, which
 * are all a panel opened on the page runs; a gauge of any other module is a
 * placeholder (panel_layout.h). */
#ifndef GAUGE_WEB_CARRIED_MODULES_H
#define GAUGE_WEB_CARRIED_MODULES_H

#include <string>

/* The carried modules' file names (without .gau), as a JSON array. */
std::string CarriedModulesJson();

#endif
