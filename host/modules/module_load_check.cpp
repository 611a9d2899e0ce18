/* module_load_check.cpp - the one check the process has set. */
#include "module_load_check.h"

namespace {
ModuleLoadCheck current = nullptr;
}  // namespace

void SetModuleLoadCheck(ModuleLoadCheck check) { current = check; }

ModuleLoadCheck CurrentModuleLoadCheck() { return current; }
