/* module_backend_win32.cpp - modules as Windows DLLs, opened with
 * LoadLibrary; a private copy is made in a new folder of the user's
 * temporary folder and removed when the module is freed. */
#define _CRT_RAND_S  // rand_s: the system's random numbers
#include <float.h>
#include <stdlib.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "module_backend.h"

namespace {

/* Windows documents backslashes in module paths, and GetModuleHandle
 * compares paths as written. */
std::string WindowsPath(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}

/* What Close frees: the module, and the private copy it was loaded from. */
struct Loaded {
  HMODULE module;
  std::string copy, dir;  // empty unless a private copy
};

void RemoveCopy(const std::string &copy, const std::string &dir) {
  if (!copy.empty()) DeleteFileA(copy.c_str());
  if (!dir.empty()) RemoveDirectoryA(dir.c_str());
}

/* A new folder with a random name: CreateDirectory fails on any name that
 * is already there, so the folder found is ours alone. */
bool MakePrivateFolder(std::string *dir) {
  char base[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned int a = 0, b = 0;
    if (rand_s(&a) != 0 || rand_s(&b) != 0) return false;
    char name[32];
    wsprintfA(name, "gaugehost-%08x%08x", a, b);
    std::string candidate = std::string(base) + name;
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      *dir = candidate;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool MakePrivateCopy(const std::string &path, std::string *dir, std::string *copy, std::string *error) {
  if (!MakePrivateFolder(dir)) {
    *error = "cannot make a private folder for a copy of " + path + " (Windows error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  // A base name of its own too, in case a loader matches modules by it.
  namespace fs = std::filesystem;
  *copy = *dir + "\\" + fs::path(*dir).filename().string() + "-" + fs::path(path).filename().string();
  if (!CopyFileA(WindowsPath(path).c_str(), copy->c_str(), TRUE)) {
    *error = "cannot copy " + path + " for a second gauge (Windows error " + std::to_string(GetLastError()) + ")";
    RemoveCopy(*copy, *dir);
    return false;
  }
  return true;
}

/* The simulator calls its modules from a thread at the x87 precision every
 * Windows thread starts with, 53 bits; this 32-bit runtime starts its main
 * thread at 64 (its _fpreset), and a module's readouts and deadlines can
 * round otherwise there. The 64-bit processor computes in SSE: nothing to
 * set. */
void RunAtTheSimulatorsPrecision() {
  if constexpr (sizeof(void *) == 4) _controlfp(_PC_53, _MCW_PC);
}

}  // namespace

bool module_backend::Open(const std::string &path, bool privateCopy, Opened *opened, std::string *error) {
  std::string file = WindowsPath(path), copy, dir;
  if (privateCopy) {
    if (!MakePrivateCopy(path, &dir, &copy, error)) return false;
    file = copy;
  }
  RunAtTheSimulatorsPrecision();
  HMODULE module = LoadLibraryA(file.c_str());
  if (!module) {
    DWORD code = GetLastError();
    *error = "cannot load " + path + " (Windows error " + std::to_string(code) +
             (code == ERROR_BAD_EXE_FORMAT ? ": not a module for this host's processor" : "") + ")";
    RemoveCopy(copy, dir);
    return false;
  }
  opened->handle = new Loaded{module, copy, dir};
  opened->linkage = reinterpret_cast<GaugeLinkage *>(GetProcAddress(module, "Linkage"));
  opened->importTable = reinterpret_cast<GaugeImportTable *>(GetProcAddress(module, "ImportTable"));
  opened->resources = module;
  return true;
}

void module_backend::Close(void *handle) {
  Loaded *loaded = static_cast<Loaded *>(handle);
  FreeLibrary(loaded->module);
  // Windows keeps a loaded module's file: it can go only now.
  RemoveCopy(loaded->copy, loaded->dir);
  delete loaded;
}

bool module_backend::IsMapped(const std::string &path) {
  return GetModuleHandleA(WindowsPath(path).c_str()) != nullptr;
}

const char *module_backend::Suffix() { return ".gau"; }

bool module_backend::Exists(const std::string &path) { return std::ifstream(path).good(); }

bool module_backend::OpensSharedLibraries() { return false; }

bool module_backend::RunsWindowsModules() { return true; }
