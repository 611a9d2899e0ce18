/* module_library.h - opens a gauge module file and finds its two exported
 * records: dlopen for native builds, LoadLibrary in the Windows build, and in
 * the browser build (GAUGE_STATIC_MODULES), where every module is linked into
 * the one program, a look-up in the static registry below. */
#ifndef GAUGE_HOST_MODULE_LIBRARY_H
#define GAUGE_HOST_MODULE_LIBRARY_H

#include <string>

#include "gauge.h"

#ifdef GAUGE_STATIC_MODULES
/* A module linked into the program: its exported records under the names
 * the build gave them, and its resources. The program that links the
 * modules defines the registry, ended by an entry with a null name. */
struct StaticModule {
  const char *name;  // the module's file name without its suffix
  GaugeLinkage *linkage;
  GaugeImportTable *importTable;
  void *resources;
};
extern const StaticModule kStaticModules[];
#endif

class ModuleLibrary {
 public:
  ModuleLibrary() = default;
  ModuleLibrary(const ModuleLibrary &) = delete;
  ModuleLibrary &operator=(const ModuleLibrary &) = delete;
  ~ModuleLibrary() { Close(); }

  /* Opens `path`. On failure returns false and says why in `error`. */
  bool Open(const std::string &path, std::string *error);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  /* Whether the process still has the module at `path` mapped, opened by
   * anyone. After the last Close a module should be gone, so that loading it
   * again starts it afresh. */
  static bool IsMapped(const std::string &path);
  /* What a module file's name ends in on this platform: ".gau" in the
   * Windows build and in the browser's registry, ".so" natively. */
  static const char *Suffix();
  /* Whether Open could find a module at `path`: a file there, or in the
   * browser build a registry entry of that name. */
  static bool Exists(const std::string &path);
  /* Whether the file starts like a Windows module ("MZ"): the validator
   * then judges it by the module file rules. */
  static bool LooksLikeWindowsModule(const std::string &path);
  /* Whether the file is a Windows program or DLL (MZ with a PE signature
   * where its header points), which a Linux host's dlopen can only refuse. */
  static bool IsPeFile(const std::string &path);
  /* The file the host loads for the module file `path`. A Linux host cannot
   * load a Windows DLL, so natively a Windows module X.gau stands for the
   * native build of the same sources, DIR/X.so, DIR being `nativeDir` or,
   * when empty, the .gau's own folder; any other file, and every file in
   * the Windows build, is loaded as it is. */
  static std::string LoadablePath(const std::string &path, const std::string &nativeDir);

  GaugeLinkage *linkage() const { return linkage_; }
  GaugeImportTable *importTable() const { return importTable_; }
  /* What the host hands to install: the handle resources are found in. */
  void *resourceModule() const { return resourceModule_; }

 private:
  void *handle_ = nullptr;
  GaugeLinkage *linkage_ = nullptr;
  GaugeImportTable *importTable_ = nullptr;
  void *resourceModule_ = nullptr;
};

#endif
