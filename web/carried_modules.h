/* carried_modules.h - the modules linked into the browser's program, which
 * are all a panel opened on the page can name. */
#ifndef GAUGE_WEB_CARRIED_MODULES_H
#define GAUGE_WEB_CARRIED_MODULES_H

#include <string>

#include "panel_file.h"

/* The carried modules' file names (without .gau), as a JSON array. */
std::string CarriedModulesJson();

/* Empty when every gauge of `file` names a carried module; else, for the
 * first that does not, "NAME:LINE: ..." saying which module it names and
 * which the page carries. `name` is what the message calls the file. */
std::string UncarriedModule(const PanelFile &file, const std::string &name);

#endif
