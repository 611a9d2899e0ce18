/* load_probe.h - loads a module once in a child process before the host
 * loads it for real: a module that crashes while it loads (a truncated
 * library faulting inside the system loader, an init routine that faults or
 * hangs) then ends only that child, and the command reports it as the
 * module's crash with its signal. */
#ifndef GAUGE_HOST_LOAD_PROBE_H
#define GAUGE_HOST_LOAD_PROBE_H

#include <string>

/* How long the child may take to load the module and start its gauge. */
constexpr unsigned kLoadProbeSeconds = 60;

/* A ModuleLoadCheck (module_load_check.h). A file that loaded cleanly once
 * is not loaded in a child again by the same process. In the Windows build,
 * which has no fork, every module passes. */
bool ProbeModuleLoad(const std::string &path, std::string *error);

#endif
