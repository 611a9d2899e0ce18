/* module_library.cpp */
#include "module_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

bool ModuleLibrary::Open(const std::string &path, std::string *error) {
  // Reopening first releases the previous library and clears its pointers, so a failed open leaves
  // the object closed.
  Close();
#ifdef _WIN32
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    *error = "cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  handle_ = module;
  linkage_ = reinterpret_cast<GaugeLinkage *>(GetProcAddress(module, "Linkage"));
  importTable_ = reinterpret_cast<GaugeImportTable *>(GetProcAddress(module, "ImportTable"));
  // On Windows the module handle itself serves as the resource module.
  resourceModule_ = module;
#else
  // A name without a slash would send dlopen searching the library path
  // instead of opening the file the caller named.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here, not mid-call;
  // RTLD_LOCAL keeps its symbols from later modules.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char *why = dlerror();
    *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  linkage_ = static_cast<GaugeLinkage *>(dlsym(handle_, "Linkage"));
  importTable_ = static_cast<GaugeImportTable *>(dlsym(handle_, "ImportTable"));
  // Null when the library lacks gaugeResourceDirectory; only Linkage and ImportTable are required
  // below.
  resourceModule_ = dlsym(handle_, "gaugeResourceDirectory");
#endif
  if (!linkage_ || !importTable_) {
    *error = path + " does not export both Linkage and ImportTable";
    // Unloads the library so a half-opened module keeps no handle.
    Close();
    return false;
  }
  return true;
}

void ModuleLibrary::Close() {
  // Closing a closed library does nothing, so Open can call it unconditionally.
  if (!handle_) return;
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
  handle_ = nullptr;
  linkage_ = nullptr;
  importTable_ = nullptr;
  resourceModule_ = nullptr;
}
