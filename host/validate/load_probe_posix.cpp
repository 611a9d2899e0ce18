/* load_probe_posix.cpp - a module's load and first calls in a forked
 * child. */
#include "load_probe.h"

#include <set>

#include "hosted_gauge.h"
#include "isolated_run.h"
#include "module_load_check.h"

bool ProbeModuleLoad(const std::string &path, std::string *error) {
  static std::set<std::string> loadedOnce;
  if (loadedOnce.count(path)) return true;
  std::string result, how;
  const bool clean = RunIsolated(
      [&path](std::ostream &) {
        SetModuleLoadCheck(nullptr);
        HostedGauge host;
        // Whether it loads is the real load's to say; only how the child
        // ends matters here.
        host.Load(path);
        return std::string();
      },
      nullptr, &result, &how, kLoadProbeSeconds);
  if (!clean) {
    *error = "the module " + how + " while it loaded";
    return false;
  }
  loadedOnce.insert(path);
  return true;
}
