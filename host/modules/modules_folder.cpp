/* modules_folder.cpp - one way from a module's name or path to its file,
 * and the one reader of $GAUGEHOST_MODULES. */
#include "modules_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "folder_names.h"
#include "module_library.h"
#include "text_file.h"

namespace fs = std::filesystem;

namespace {

// These are the suffixes a module file may carry on any build, so a name written with another
// build's suffix is still recognised.
const char *const kSuffixes[] = {".so", ".gau", ".dll"};

bool EndsWith(const std::string &s, const std::string &end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

/* The word without a module suffix it ends in, else empty. */
std::string WithoutSuffix(const std::string &word) {
  // The first suffix that matches wins; "Vantor.fuel.gau" gives "Vantor.fuel". A word that is only
  // a suffix, such as ".so", gives empty, as if it had none.
  for (const char *suffix : kSuffixes)
    if (EndsWith(word, suffix) && word.size() > std::string(suffix).size())
      return word.substr(0, word.size() - std::string(suffix).size());
  return "";
}

std::string Where(const ModulesFolder &folder) {
  // A folder with an empty source is shown as coming from --modules.
  return folder.path + " (" + (folder.source.empty() ? "from --modules" : folder.source) + ")";
}

/* A file found where a module was looked for: still no module if it is a
 * folder, a picture or a module this build cannot run. */
bool Usable(const std::string &path, std::string *error) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  // The browser's modules are linked in and have no file to look at.
  if (!fs::exists(status)) return true;
  if (!fs::is_regular_file(status)) {
    *error = path + " is " + (fs::is_directory(status) ? "a folder" : "not a regular file") + ", not a module file";
    return false;
  }
  *error = NotAModuleFile(path);
  if (error->empty()) *error = WhyCannotRun(path);
  return error->empty();
}

}  // namespace

// The --modules word comes first, then GAUGEHOST_MODULES, then the build's folder. An empty
// variable counts as unset. With none of the three, the path is empty, which LookUpModule reports
// as an error.
ModulesFolder FindModulesFolder(const std::string &given, const std::string &buildFolder) {
  if (!given.empty()) return {given, "from --modules"};
  const char *env = std::getenv("GAUGEHOST_MODULES");
  if (env && *env) return {env, "from the environment variable GAUGEHOST_MODULES"};
  if (!buildFolder.empty())
    return {buildFolder, "the modules folder of this build, as no --modules or GAUGEHOST_MODULES names another", false};
  return {};
}

bool IsModulePath(const std::string &word) {
  // A word with a slash or backslash, or with something before a known suffix, is a path. "./x"
  // and "Vantor.fuel.so" are paths; "Vantor.fuel" is a name.
  return word.find_first_of("/\\") != std::string::npos || !WithoutSuffix(word).empty();
}

/* "Vantor.fuel" for "Vantor.fuel.so" or "Vantor.fuel.gau": a module's
 * name as a gauge line writes it; empty for any other file. */
static std::string ModuleNameOf(const std::string &entry) {
  // The suffix is compared in lower case, so "X.GAU" names module "X". Where the build's suffix is
  // ".gau" too, the second pass repeats the first.
  for (const std::string &suffix : {std::string(ModuleLibrary::Suffix()), std::string(".gau")})
    if (entry.size() > suffix.size() && LowerAscii(entry.substr(entry.size() - suffix.size())) == suffix)
      return entry.substr(0, entry.size() - suffix.size());
  return "";
}

ModuleLookup LookUpModule(const std::string &name, const ModulesFolder &folder, std::string *path, std::string *error,
                          std::string *note) {
  if (folder.path.empty()) {
    *error = "the module name \"" + name + "\" needs --modules DIR or GAUGEHOST_MODULES";
    return ModuleLookup::kError;
  }
  // The native build of the sources first (sanitizer runs want it), then the
  // delivered file, which runs where this build can run it.
  const std::string native = name + ModuleLibrary::Suffix();
  const std::string delivered = name + ".gau";
  std::error_code ec;
  // The error_code overloads report a missing or unreadable folder instead of throwing.
  if (!fs::is_directory(folder.path, ec)) {
    *error = "no module " + name + ": the modules folder " + Where(folder) +
             (fs::exists(folder.path, ec) ? " is not a folder" : " does not exist");
    return ModuleLookup::kError;
  }
  std::string near;
  // The native name is tried before the delivered one, and the first found, in either case, is
  // used. Two files matching one candidate stop the search rather than one being picked.
  for (const std::string &candidate : {native, delivered}) {
    const FolderName found = FindInFolder(folder.path, candidate, ModuleNameOf);
    if (found.kind == FolderName::kTwo) {
      *error = "module " + name + " in " + Where(folder) + ": " + TwoFilesMessage(found);
      return ModuleLookup::kError;
    }
    // The first suggestion kept is the native name's, when it has one.
    if (near.empty()) near = found.near;
    if (found.kind != FolderName::kSame && found.kind != FolderName::kOtherCase) continue;
    *path = (fs::path(folder.path) / found.onDisk).string();
    if (found.kind == FolderName::kOtherCase && note)
      *note = "module " + name + " is found as " + found.onDisk + " in " + Where(folder) +
              ", whose case differs; the simulator ignores case, but write it as on disk";
    return Usable(*path, error) ? ModuleLookup::kFound : ModuleLookup::kError;
  }
  // The browser's modules are linked in: found by their names, with no file.
  for (const std::string &candidate : {native, delivered}) {
    const std::string at = (fs::path(folder.path) / candidate).string();
    if (!ModuleLibrary::Exists(at)) continue;
    *path = at;
    return Usable(at, error) ? ModuleLookup::kFound : ModuleLookup::kError;
  }
  // A name that itself carries a suffix is tried again without it, only to tell how to write it.
  // Each round the name gets shorter, so the retries end.
  const std::string stem = WithoutSuffix(name);
  std::string found, why;
  if (!stem.empty() && ModuleInFolder(stem, folder, &found, &why)) {
    *error = "no module " + name + " in " + Where(folder) + ": name it " + stem + ", without its suffix";
    return ModuleLookup::kError;
  }
  *error = "no module " + name + " in " + Where(folder) + ": neither " + native +
           (native == delivered ? "" : " nor " + delivered) + " is there, in any case" +
           (near.empty() ? "" : "; did you mean " + near + "?");
  // kMissing, unlike kError, means the folder was there and nothing in it matched.
  return ModuleLookup::kMissing;
}

bool ModuleInFolder(const std::string &name, const ModulesFolder &folder, std::string *path, std::string *error) {
  // kMissing and kError both become false; no case note is asked for.
  return LookUpModule(name, folder, path, error, nullptr) == ModuleLookup::kFound;
}

bool ResolveModule(const std::string &word, const ModulesFolder &folder, const std::string &base, std::string *path,
                   std::string *error) {
  // A bare name is looked up in the folder, and base plays no part.
  if (!IsModulePath(word)) return ModuleInFolder(word, folder, path, error);
  fs::path file = word;
  // A relative path is taken against base when one is given, else against the current directory.
  if (file.is_relative() && !base.empty()) file = fs::path(base) / file;
  *path = file.string();
  std::error_code ec;
  const std::string why = WhyUnreadable(*path);
  if (!fs::exists(file, ec)) {
    *error = "no module file at " + *path + " (it " + why + ")";
    // "Vantor.avmaster.gau" meant as the module of that name.
    const std::string stem = WithoutSuffix(word);
    std::string found, why;
    // Only a bare word with a suffix is retried as a module name; a word with a slash was meant as
    // a file.
    if (word.find_first_of("/\\") == std::string::npos && !stem.empty() && ModuleInFolder(stem, folder, &found, &why))
      *error += "; the module " + stem + " is in " + Where(folder) + ": name it " + stem + ", without its suffix";
    return false;
  }
  // A file that exists but cannot be read stops here.
  if (!why.empty()) {
    *error = "no module file at " + *path + " (it " + why + ")";
    return false;
  }
  return Usable(*path, error);
}

std::string NotAModuleFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {0, 0, 0, 0};
  in.read(magic, 4);
  const std::streamsize got = in.gcount();
  // "MZ" is accepted on every build; whether the module can run is WhyCannotRun's question.
  if (got >= 2 && magic[0] == 'M' && magic[1] == 'Z') return "";
  // In builds whose modules are no shared libraries, only "MZ" is acceptable.
  if (!ModuleLibrary::OpensSharedLibraries())
    return "not a module file: " + path + " does not start as a Windows module does (\"MZ\")";
  // This is the ELF magic number that shared libraries start with.
  if (got == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') return "";
  return "not a module file: " + path + " starts neither as a Windows module (\"MZ\") nor as a shared library does";
}

std::string WhyCannotRun(const std::string &path) {
  // The result is empty when this build runs Windows modules or the file has no PE signature. The
  // name offered is the stem: "Vantor.fuel.gau" gives "Vantor.fuel".
  if (ModuleLibrary::RunsWindowsModules() || !ModuleLibrary::IsPeFile(path)) return "";
  std::string name = fs::path(path).stem().string();
  return path + " is a Windows module, which this build of gaugehost cannot run (it has no x86 emulator): name it " +
         name + " to run its native build from the modules folder, or run the Windows build under Wine " +
         "(scripts/wine-run.sh)";
}
