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

/* As ResolveModule for a module named by its name alone in `folder`, as a
 * panel file's gauge line names it. */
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
