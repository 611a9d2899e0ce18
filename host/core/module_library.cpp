/* module_library.cpp - opens a module with dlopen or LoadLibrary, or finds
 * it in the registry of linked-in modules, and finds its records. */
#include "module_library.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#if defined(GAUGE_STATIC_MODULES)
#include <map>
#elif defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#ifdef GAUGE_EMULATED_MODULES
#include <set>

#include "guest_records.h"
#endif

namespace {

#if defined(GAUGE_STATIC_MODULES)
/* The registry entry a path names: its last part without the suffix. */
const StaticModule *FindStatic(const std::string &path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::string suffix = ModuleLibrary::Suffix();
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
#elif defined(_WIN32)
/* Windows documents backslashes in module paths, and GetModuleHandle
 * compares paths as written. */
std::string WindowsPath(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}
#else
/* A name without a slash would send dlopen searching the library path
 * instead of opening the file the caller named. */
std::string DlopenName(const std::string &path) {
  return path.find('/') == std::string::npos ? "./" + path : path;
}
#endif

#ifdef GAUGE_EMULATED_MODULES
/* The files whose emulated images are open. */
std::multiset<std::string> &EmulatedPaths() {
  static std::multiset<std::string> paths;
  return paths;
}
#endif

}  // namespace

ModuleLibrary::ModuleLibrary() = default;
ModuleLibrary::~ModuleLibrary() { Close(); }

std::vector<std::string> ModuleLibrary::TakeFaults() {
#ifdef GAUGE_EMULATED_MODULES
  if (guest_) return guest_->TakeFaults();
#endif
  return {};
}

bool ModuleLibrary::RunsWindowsModules() {
#if defined(_WIN32) || defined(GAUGE_EMULATED_MODULES)
  return true;
#else
  return false;
#endif
}

std::string ModuleLibrary::InDirectory(const std::string &dir, const std::string &name) {
  std::string native = (std::filesystem::path(dir) / (name + Suffix())).string();
  if (!RunsWindowsModules() || Exists(native)) return native;
  std::string delivered = (std::filesystem::path(dir) / (name + ".gau")).string();
  return Exists(delivered) ? delivered : native;
}

bool ModuleLibrary::Open(const std::string &path, std::string *error) {
  Close();
#ifdef GAUGE_EMULATED_MODULES
  if (LooksLikeWindowsModule(path)) {
    std::unique_ptr<GuestModule> module = GuestModule::Open(path, error);
    if (module) guest_ = GuestRecords::Open(std::move(module), error);
    if (!guest_) {
      *error = "cannot load " + *error;
      return false;
    }
    handle_ = guest_.get();
    linkage_ = guest_->linkage();
    importTable_ = guest_->importTable();
    resourceModule_ = guest_->resourceModule();
    EmulatedPaths().insert(path);
    return true;
  }
#endif
#if defined(GAUGE_STATIC_MODULES)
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
  handle_ = const_cast<StaticModule *>(module);
  linkage_ = module->linkage;
  importTable_ = module->importTable;
  resourceModule_ = module->resources;
#elif defined(_WIN32)
  HMODULE module = LoadLibraryA(WindowsPath(path).c_str());
  if (!module) {
    DWORD code = GetLastError();
    *error = "cannot load " + path + " (Windows error " + std::to_string(code) +
             (code == ERROR_BAD_EXE_FORMAT ? ": not a module for this host's processor" : "") + ")";
    return false;
  }
  handle_ = module;
  linkage_ = reinterpret_cast<GaugeLinkage *>(GetProcAddress(module, "Linkage"));
  importTable_ = reinterpret_cast<GaugeImportTable *>(GetProcAddress(module, "ImportTable"));
  resourceModule_ = module;
#else
  handle_ = dlopen(DlopenName(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char *why = dlerror();
    *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  linkage_ = static_cast<GaugeLinkage *>(dlsym(handle_, "Linkage"));
  importTable_ = static_cast<GaugeImportTable *>(dlsym(handle_, "ImportTable"));
  resourceModule_ = dlsym(handle_, "gaugeResourceDirectory");
#endif
  if (!linkage_ || !importTable_) {
    *error = path + " does not export both Linkage and ImportTable";
    Close();
    return false;
  }
  return true;
}

const char *ModuleLibrary::Suffix() {
#if defined(_WIN32) || defined(GAUGE_STATIC_MODULES)
  return ".gau";
#else
  return ".so";
#endif
}

bool ModuleLibrary::Exists(const std::string &path) {
#if defined(GAUGE_STATIC_MODULES)
  return FindStatic(path) != nullptr;
#else
  return std::ifstream(path).good();
#endif
}

bool ModuleLibrary::LooksLikeWindowsModule(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {0, 0};
  in.read(magic, 2);
  return in.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

bool ModuleLibrary::IsPeFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char head[64] = {};
  if (!file.read(reinterpret_cast<char *>(head), sizeof head) || head[0] != 'M' || head[1] != 'Z') return false;
  uint32_t offset = head[60] | head[61] << 8 | head[62] << 16 | static_cast<uint32_t>(head[63]) << 24;
  char signature[4] = {};
  return file.seekg(offset) && file.read(signature, 4) && std::equal(signature, signature + 4, "PE\0\0");
}

std::string ModuleLibrary::LoadablePath(const std::string &path, const std::string &nativeDir) {
#ifdef _WIN32
  (void)nativeDir;
  return path;
#else
  if (!LooksLikeWindowsModule(path)) return path;
  namespace fs = std::filesystem;
  fs::path dir = nativeDir.empty() ? fs::path(path).parent_path() : fs::path(nativeDir);
  std::string native = (dir / fs::path(path).filename().replace_extension(".so")).string();
  // With the emulator, the file itself runs unless a native folder was
  // named and holds the native build (sanitizer runs want that one).
  if (RunsWindowsModules() && (nativeDir.empty() || !Exists(native))) return path;
  return native;
#endif
}

bool ModuleLibrary::IsMapped(const std::string &path) {
#if defined(GAUGE_STATIC_MODULES)
  // Linked in, it never goes; what this answers is whether anyone has it
  // open. Its static data is not laid anew by a later Open.
  const StaticModule *module = FindStatic(path);
  return module && OpenCounts()[module] > 0;
#elif defined(_WIN32)
  return GetModuleHandleA(WindowsPath(path).c_str()) != nullptr;
#else
#ifdef GAUGE_EMULATED_MODULES
  if (EmulatedPaths().count(path)) return true;
#endif
  void *handle = dlopen(DlopenName(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);  // RTLD_NOLOAD still counts a reference
  return true;
#endif
}

void ModuleLibrary::Close() {
  if (!handle_) return;
#ifdef GAUGE_EMULATED_MODULES
  if (guest_) {
    EmulatedPaths().erase(EmulatedPaths().find(guest_->path()));
    guest_.reset();
    handle_ = nullptr;
    linkage_ = nullptr;
    importTable_ = nullptr;
    resourceModule_ = nullptr;
    return;
  }
#endif
#if defined(GAUGE_STATIC_MODULES)
  --OpenCounts()[static_cast<const StaticModule *>(handle_)];
#elif defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
  handle_ = nullptr;
  linkage_ = nullptr;
  importTable_ = nullptr;
  resourceModule_ = nullptr;
}
