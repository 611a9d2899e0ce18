/* modules_folder.h - how a module a user names leads to the file the host
 * loads, the same in every command: a script's `load`, a panel file's gauge
 * lines, `info` and `validate`. It also reads $GAUGEHOST_MODULES, here and
 * nowhere else.
 *
 * A user names a module in one of three ways:
 *  - a bare name, `Vantor.avmaster`: the file NAME.so (NAME.gau in the
 *    Windows build and the browser) in the modules folder; where that is
 *    missing and this build runs delivered modules in the x86 emulator, the
 *    delivered NAME.gau there;
 *  - a path to a native module, `build/native/modules/Vantor.avmaster.so`;
 *  - a path to a delivered module, `dist/Vantor.avmaster.gau`: it runs as it
 *    is, in the x86 emulator natively or by LoadLibrary in the Windows
 *    build; a build that can do neither says so, once, in the words of
 *    WhyCannotRun.
 * A word with a `/` or `\`, or ending in `.so`, `.gau` or `.dll`, is a path;
 * any other word is a name. A panel file's gauge line names a module by its
 * name only (ModuleInFolder). */
#ifndef GAUGE_HOST_MODULES_FOLDER_H
#define GAUGE_HOST_MODULES_FOLDER_H

#include <string>

/* Where bare module names are looked for, and who named that folder, so
 * that a message about it says where the mistake is. */
struct ModulesFolder {
  std::string path;    // empty: no folder is known
  std::string source;  // "--modules", "GAUGEHOST_MODULES", "the build's modules folder"
  bool chosen = true;  // named by the user; false for a folder gaugehost found itself
};

/* `given` (--modules) when not empty, else $GAUGEHOST_MODULES when set and
 * not empty, else `buildFolder` (the modules of the build gaugehost belongs
 * to; may be empty). */
ModulesFolder FindModulesFolder(const std::string &given, const std::string &buildFolder = "");

/* Whether a word names a module by its path rather than by its name. */
bool IsModulePath(const std::string &word);

/* The file the host loads for `word`, a name or a path; a relative path
 * counts from `base` (a script's folder; empty for the current one). False,
 * with *error saying what was looked for where and, where it helps, what to
 * write instead, when there is no module there, the folder named for it is
 * missing, the file is no module file, or this build cannot run it. */
bool ResolveModule(const std::string &word, const ModulesFolder &folder, const std::string &base, std::string *path,
                   std::string *error);

/* A module named by its name alone in `folder`, as a panel file's gauge
 * line names it. The name is looked for without regard to case, as the
 * simulator's file system does (folder_names.h); where the case on disk
 * differs, *note (may be null) says so. kMissing when the folder is there and
 * holds no file of that name, in any case (a module this host does not
 * carry), with *error saying where it looked, why there, and the closest
 * module there; kError for every other mistake: no folder, two files one
 * name apart in case, a file that is no module or cannot run here. */
enum class ModuleLookup { kFound, kMissing, kError };
ModuleLookup LookUpModule(const std::string &name, const ModulesFolder &folder, std::string *path, std::string *error,
                          std::string *note);

/* As ResolveModule for a module named by its name alone in `folder`:
 * LookUpModule found it. */
bool ModuleInFolder(const std::string &name, const ModulesFolder &folder, std::string *path, std::string *error);

/* Why the file at `path` is not a module file: "not a module file: PATH
 * starts as no module does (...)" for a picture, a text, an empty file;
 * empty when its first bytes are those of a Windows module or, natively, of
 * a shared library. */
std::string NotAModuleFile(const std::string &path);

/* Why this build cannot run the Windows module at `path` (a 32-bit .gau in
 * a native build without the x86 emulator), with what to do instead; empty
 * when it can, or when the file is no Windows module. */
std::string WhyCannotRun(const std::string &path);

#endif
