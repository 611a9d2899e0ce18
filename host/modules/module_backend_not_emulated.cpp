/* module_backend_not_emulated.cpp - a build without the x86 emulator: the
 * Windows build runs a .gau itself, the browser links its modules in. */
#include "emulated_backend.h"

bool emulated_backend::Runs() { return false; }

bool emulated_backend::Open(const std::string &path, bool, module_backend::Opened *, std::string *error) {
  *error = "cannot load " + path + ": this build has no x86 emulator";
  return false;
}

void emulated_backend::Close(void *) {}

bool emulated_backend::IsMapped(const std::string &) { return false; }

std::vector<std::string> emulated_backend::TakeFaults(void *) { return {}; }
