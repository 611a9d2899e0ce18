/* load_probe_win32.cpp - the Windows build has no fork to probe a load in:
 * the validator's child process for the module is the only isolation. */
#include "load_probe.h"

bool ProbeModuleLoad(const std::string &, std::string *) { return true; }
