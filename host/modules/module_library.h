/* module_library.h - opens a gauge module file and finds its two exported
 * records: dlopen for native builds, LoadLibrary in the Windows build, and in
 * the browser build, where every module is linked into the one program, a
 * look-up in its registry (static_modules.h). The build chooses the backend
 * (module_backend.h); this interface is the same for all. Natively a
 * delivered .gau runs in an x86 emulator (emulated_backend.h). Which file a
 * module's name or path leads to is modules_folder.h's. */
#ifndef GAUGE_HOST_MODULE_LIBRARY_H
#define GAUGE_HOST_MODULE_LIBRARY_H

#include <string>
#include <vector>

#include "gauge.h"

class ModuleLibrary {
 public:
  ModuleLibrary() = default;
  ModuleLibrary(const ModuleLibrary &) = delete;
  ModuleLibrary &operator=(const ModuleLibrary &) = delete;
  ~ModuleLibrary() { Close(); }

  /* Opens `path`. With `privateCopy`, opens a copy of the file of its own,
   * so that a second gauge from the same module has records of its own; the
   * copy sits where no other user can predict or plant it and is gone by
   * Close, or by the failed Open. (The browser's linked-in modules have one
   * set of records and refuse a second open.) On failure returns false and
   * says why in `error`. */
  bool Open(const std::string &path, std::string *error, bool privateCopy = false);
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
  /* Whether this build runs a delivered 32-bit .gau in the x86 emulator. */
  static bool EmulatesWindowsModules();
  /* Whether this build runs a delivered .gau at all: on the processor
   * itself (the Windows build) or in the emulator. */
  static bool RunsWindowsModules();
  /* Whether modules of this build are the system's shared libraries (ELF),
   * as natively on Linux. */
  static bool OpensSharedLibraries();

  GaugeLinkage *linkage() const { return linkage_; }
  GaugeImportTable *importTable() const { return importTable_; }
  /* What the host hands to install: the handle resources are found in. */
  void *resourceModule() const { return resourceModule_; }
  /* Whether the module runs in the x86 emulator. */
  bool emulated() const { return emulated_; }
  /* What an emulated module did wrong since the last call (a fault, a wild
   * jump, a loop that never ends), each a message naming what and where;
   * always empty for a module the processor runs itself. */
  std::vector<std::string> TakeFaults();

 private:
  void *handle_ = nullptr;
  GaugeLinkage *linkage_ = nullptr;
  GaugeImportTable *importTable_ = nullptr;
  void *resourceModule_ = nullptr;
  bool emulated_ = false;  // handle_ is the emulated backend's
};

#endif
