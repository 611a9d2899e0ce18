/* module_backend.h - what one way of loading modules gives the module
 * library. The build compiles exactly one backend beside the portable
 * module_library.cpp: dlopen (module_backend_dl.cpp), LoadLibrary
 * (module_backend_win32.cpp) or the browser's linked-in registry
 * (module_backend_static.cpp). A new way of loading is a new file of these
 * functions and a line in the build, nothing more. Private to host/modules. */
#ifndef GAUGE_HOST_MODULE_BACKEND_H
#define GAUGE_HOST_MODULE_BACKEND_H

#include <string>

#include "gauge.h"

namespace module_backend {

/* A module the backend opened: `handle` is the backend's own and goes back
 * to Close; the records may be null, which the library reports. */
struct Opened {
  void *handle = nullptr;
  GaugeLinkage *linkage = nullptr;
  GaugeImportTable *importTable = nullptr;
  void *resources = nullptr;  // what install is handed to find resources in
};

/* Opens `path`, or with `privateCopy` a copy of it that no other open
 * shares, so that its records are its own. The copy is made where no other
 * user can predict or plant it, and nothing of it outlasts Close, nor a
 * failed Open. On failure returns false and says why in `error`. */
bool Open(const std::string &path, bool privateCopy, Opened *opened, std::string *error);
void Close(void *handle);
/* See ModuleLibrary for these. */
bool IsMapped(const std::string &path);
const char *Suffix();
bool Exists(const std::string &path);
bool OpensSharedLibraries();
/* Whether the processor runs a Windows module itself (the Windows build). */
bool RunsWindowsModules();

}  // namespace module_backend

#endif
