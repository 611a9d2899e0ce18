/* module_backend_static.cpp - modules linked into the program, found by
 * name in its registry (static_modules.h), as the browser build has them. */
#include <map>

#include "module_backend.h"
#include "static_modules.h"

namespace {

/* The registry entry a path names: its last part without the suffix. */
const StaticModule *FindStatic(const std::string &path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::string suffix = module_backend::Suffix();
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  for (const StaticModule *m = kStaticModules; m->name; ++m)
    if (name == m->name) return m;
  return nullptr;
}

/* How many libraries have each linked-in module open. Its records exist
 * once, so a second gauge of the same module cannot have records of its
 * own, and is refused rather than silently sharing them. */
std::map<const StaticModule *, int> &OpenCounts() {
  static std::map<const StaticModule *, int> counts;
  return counts;
}

}  // namespace

bool module_backend::Open(const std::string &path, bool, Opened *opened, std::string *error) {
  const StaticModule *module = FindStatic(path);
  if (!module) {
    *error = "cannot load " + path + ": no module of that name is linked into this program";
    return false;
  }
  if (OpenCounts()[module] > 0) {
    *error = "cannot load " + path + " twice: a linked-in module has one set of records";
    return false;
  }
  ++OpenCounts()[module];
  opened->handle = const_cast<StaticModule *>(module);
  opened->linkage = module->linkage;
  opened->importTable = module->importTable;
  opened->resources = module->resources;
  return true;
}

void module_backend::Close(void *handle) { --OpenCounts()[static_cast<const StaticModule *>(handle)]; }

bool module_backend::IsMapped(const std::string &path) {
  // Linked in, it never goes; what this answers is whether anyone has it
  // open. Its static data is not laid anew by a later Open.
  const StaticModule *module = FindStatic(path);
  return module && OpenCounts()[module] > 0;
}

const char *module_backend::Suffix() { return ".gau"; }

bool module_backend::Exists(const std::string &path) { return FindStatic(path) != nullptr; }

bool module_backend::OpensSharedLibraries() { return false; }

bool module_backend::RunsWindowsModules() { return false; }
