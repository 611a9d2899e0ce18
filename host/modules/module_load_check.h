/* module_load_check.h - a check of a module file that HostedGauge::Load makes
 * before it opens the file. Core has none of its own; the front end sets
 * one that loads the module in a child process first (load_probe.h), so
 * that a module crashing in the loader ends that child and not the host. */
#ifndef GAUGE_HOST_MODULE_LOAD_CHECK_H
#define GAUGE_HOST_MODULE_LOAD_CHECK_H

#include <string>

/* True when the module at `path` may be loaded; false, with *error saying
 * why (without the path's own name first), when not. */
using ModuleLoadCheck = bool (*)(const std::string &path, std::string *error);

/* Null: no check, as in the tests and the browser. */
void SetModuleLoadCheck(ModuleLoadCheck check);
ModuleLoadCheck CurrentModuleLoadCheck();

#endif
