/* module_library.h - opens a gauge module file and finds its two exported
 * records: dlopen for native builds, LoadLibrary in the Windows build, and in
 * the browser build (GAUGE_STATIC_MODULES), where every module is linked into
 * the one program, a look-up in the static registry below. */
#ifndef GAUGE_HOST_MODULE_LIBRARY_H
#define GAUGE_HOST_MODULE_LIBRARY_H

#include <memory>
#include <string>
#include <vector>

#include "gauge.h"

class GuestRecords;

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
  ModuleLibrary();
  ModuleLibrary(const ModuleLibrary &) = delete;
  ModuleLibrary &operator=(const ModuleLibrary &) = delete;
  ~ModuleLibrary();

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
  /* The file the host loads for the module file `path`. The Windows build
   * loads every file as it is. Natively a Windows module X.gau stands for
   * the native build of the same sources, DIR/X.so, when `nativeDir` names
   * a folder that holds it (sanitizer runs want the native code); else,
   * with the x86 emulator, the .gau itself runs; without it, X.so of the
   * .gau's own folder. */
  static std::string LoadablePath(const std::string &path, const std::string &nativeDir);
  /* The module file `name` (no suffix) names in `dir`: DIR/name + Suffix(),
   * or, where that is missing and this host runs Windows modules, the
   * delivered DIR/name.gau. */
  static std::string InDirectory(const std::string &dir, const std::string &name);
  /* Whether this build runs a delivered 32-bit .gau itself. */
  static bool RunsWindowsModules();

  GaugeLinkage *linkage() const { return linkage_; }
  GaugeImportTable *importTable() const { return importTable_; }
  /* What the host hands to install: the handle resources are found in. */
  void *resourceModule() const { return resourceModule_; }
  /* Whether the module runs in the x86 emulator (a delivered .gau on a
   * host that cannot run it itself). */
  bool emulated() const { return guest_ != nullptr; }
  /* What an emulated module did wrong since the last call (a fault, a wild
   * jump, a loop that never ends), each a message naming what and where;
   * always empty for a module the processor runs itself. */
  std::vector<std::string> TakeFaults();

 private:
  void *handle_ = nullptr;
  GaugeLinkage *linkage_ = nullptr;
  GaugeImportTable *importTable_ = nullptr;
  void *resourceModule_ = nullptr;
  std::unique_ptr<GuestRecords> guest_;
};

#endif
