/* module_backend_dl.cpp - modules as shared libraries, opened with dlopen;
 * a private copy is made in a folder of its own from mkdtemp. */
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "module_backend.h"

namespace {

/* A name without a slash would send dlopen searching the library path
 * instead of opening the file the caller named. */
std::string DlopenName(const std::string &path) { return path.find('/') == std::string::npos ? "./" + path : path; }

/* Copies `from` into the new file `to`, refusing any file already there and
 * a symlink planted in its place. */
bool CopyExclusive(const std::string &from, const std::string &to, std::string *why) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *why = std::strerror(errno);
    return false;
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (out < 0) {
    *why = std::strerror(errno);
    close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      ssize_t put = write(out, buffer.data() + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      done += put > 0 ? put : 0;
    }
    if (!ok) break;
  }
  if (!ok) *why = std::strerror(errno ? errno : EIO);
  close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    *why = std::strerror(errno);
  }
  return ok;
}

/* A copy of `path` in a new folder only this process knows: mkdtemp picks
 * a name no one can guess and makes it ours (mode 0700) or fails. */
bool MakePrivateCopy(const std::string &path, std::string *dir, std::string *copy, std::string *error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "gaugehost-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    *error =
        "cannot make a private folder in " + base.string() + " for a copy of " + path + ": " + std::strerror(errno);
    return false;
  }
  *dir = name.data();
  *copy = (fs::path(*dir) / fs::path(path).filename()).string();
  std::string why;
  if (!CopyExclusive(path, *copy, &why)) {
    *error = "cannot copy " + path + " for a second gauge: " + why;
    unlink(copy->c_str());
    rmdir(dir->c_str());
    return false;
  }
  return true;
}

}  // namespace

bool module_backend::Open(const std::string &path, bool privateCopy, Opened *opened, std::string *error) {
  std::string file = path, dir;
  if (privateCopy && !MakePrivateCopy(path, &dir, &file, error)) return false;
  void *handle = dlopen(DlopenName(file).c_str(), RTLD_NOW | RTLD_LOCAL);
  const char *why = handle ? nullptr : dlerror();
  if (privateCopy) {
    // The loader keeps its own mapping: the copy's name can go at once, so
    // that nothing is left behind however the process ends.
    unlink(file.c_str());
    rmdir(dir.c_str());
  }
  if (!handle) {
    *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  opened->handle = handle;
  opened->linkage = static_cast<GaugeLinkage *>(dlsym(handle, "Linkage"));
  opened->importTable = static_cast<GaugeImportTable *>(dlsym(handle, "ImportTable"));
  opened->resources = dlsym(handle, "gaugeResourceDirectory");
  return true;
}

void module_backend::Close(void *handle) { dlclose(handle); }

bool module_backend::IsMapped(const std::string &path) {
  void *handle = dlopen(DlopenName(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);  // RTLD_NOLOAD still counts a reference
  return true;
}

const char *module_backend::Suffix() { return ".so"; }

bool module_backend::Exists(const std::string &path) { return std::ifstream(path).good(); }

bool module_backend::OpensSharedLibraries() { return true; }

bool module_backend::RunsWindowsModules() { return false; }
