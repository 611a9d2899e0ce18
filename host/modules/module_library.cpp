/* module_library.cpp - the part of the module library every backend shares:
 * the records' check, and what a module file's first bytes say. */
#include "module_library.h"

#include <algorithm>
#include <fstream>

#include "emulated_backend.h"
#include "module_backend.h"

// Open first drops whatever this library held, so one object holds at most one module at a time. A
// file starting "MZ" goes to the emulator only when the build has one; every other file goes to
// the build's own backend.
bool ModuleLibrary::Open(const std::string &path, std::string *error, bool privateCopy) {
  Close();
  module_backend::Opened opened;
  // This is decided before the open and kept in emulated_, because Close and TakeFaults must hand
  // the handle back to the same backend that made it.
  emulated_ = emulated_backend::Runs() && LooksLikeWindowsModule(path);
  bool ok = emulated_ ? emulated_backend::Open(path, privateCopy, &opened, error)
                      : module_backend::Open(path, privateCopy, &opened, error);
  if (!ok) return false;
  handle_ = opened.handle;
  linkage_ = opened.linkage;
  importTable_ = opened.importTable;
  resourceModule_ = opened.resources;
  // A module lacking either record is closed again, so a failed Open leaves IsOpen false and the
  // fields null.
  if (!linkage_ || !importTable_) {
    *error = path + " does not export both Linkage and ImportTable";
    Close();
    return false;
  }
  return true;
}

void ModuleLibrary::Close() {
  // Returns at once when nothing is open, so the destructor and repeated calls do nothing.
  if (!handle_) return;
  if (emulated_)
    emulated_backend::Close(handle_);
  else
    module_backend::Close(handle_);
  handle_ = nullptr;
  emulated_ = false;
  linkage_ = nullptr;
  importTable_ = nullptr;
  resourceModule_ = nullptr;
}

bool ModuleLibrary::IsMapped(const std::string &path) {
  // Both backends are asked, since the path may be held by either one. In a build without the
  // emulator, its side always answers false.
  return emulated_backend::IsMapped(path) || module_backend::IsMapped(path);
}

std::vector<std::string> ModuleLibrary::TakeFaults() {
  return emulated_ ? emulated_backend::TakeFaults(handle_) : std::vector<std::string>();
}

bool ModuleLibrary::EmulatesWindowsModules() { return emulated_backend::Runs(); }

bool ModuleLibrary::RunsWindowsModules() { return module_backend::RunsWindowsModules() || EmulatesWindowsModules(); }

bool ModuleLibrary::OpensSharedLibraries() { return module_backend::OpensSharedLibraries(); }

const char *ModuleLibrary::Suffix() { return module_backend::Suffix(); }

bool ModuleLibrary::Exists(const std::string &path) { return module_backend::Exists(path); }

bool ModuleLibrary::LooksLikeWindowsModule(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {0, 0};
  in.read(magic, 2);
  // A missing or shorter file gives gcount below 2 and counts as no Windows module.
  return in.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

bool ModuleLibrary::IsPeFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char head[64] = {};
  if (!file.read(reinterpret_cast<char *>(head), sizeof head) || head[0] != 'M' || head[1] != 'Z') return false;
  // Bytes 60 to 63 hold, little-endian, where the PE header starts. For example, 0x80 0 0 0 gives
  // offset 128. The cast keeps the top byte's shift in unsigned arithmetic.
  uint32_t offset = head[60] | head[61] << 8 | head[62] << 16 | static_cast<uint32_t>(head[63]) << 24;
  char signature[4] = {};
  // A seek or read past the end fails, so a file cut short of its signature is not PE.
  return file.seekg(offset) && file.read(signature, 4) && std::equal(signature, signature + 4, "PE\0\0");
}
