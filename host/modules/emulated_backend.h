/* emulated_backend.h - the second way a native host loads modules: a
 * delivered 32-bit Windows module (.gau) run in an x86 emulator, beside the
 * backend that loads the host's own native modules (module_backend.h). The
 * build compiles one of its two files: module_backend_emulated.cpp where
 * the emulator (Unicorn) serves a host that cannot run 32-bit Windows code
 * itself, module_backend_not_emulated.cpp elsewhere (the Windows build
 * loads a .gau with LoadLibrary, the browser has its registry). Private to
 * host/modules. */
#ifndef GAUGE_HOST_EMULATED_BACKEND_H
#define GAUGE_HOST_EMULATED_BACKEND_H

#include <string>
#include <vector>

#include "module_backend.h"

namespace emulated_backend {

/* Whether this build runs Windows modules in the emulator. */
bool Runs();
/* As module_backend::Open, for a Windows module file. A second open of one
 * file lays out an image of its own, so `privateCopy` needs no copy. */
bool Open(const std::string &path, bool privateCopy, module_backend::Opened *opened, std::string *error);
void Close(void *handle);
/* Whether a module from `path` is open in the emulator. */
bool IsMapped(const std::string &path);
/* What the module did wrong since the last call, each a message naming
 * what and where (see guest_records.h). */
std::vector<std::string> TakeFaults(void *handle);

}  // namespace emulated_backend

#endif
