/* served_folder.h - what `gaugehost serve` may hand out of a panel's folder,
 * and how the page learns that the panel changed on disk.
 *
 * The server hands out the page's own files and the files of one folder,
 * the one the served panel file lies in. A request names a file by a path
 * relative to that folder; it is refused (and nothing is read) when the
 * path is empty, absolute, holds a backslash, a NUL, a "." or ".." part or
 * an empty part, or when the file it reaches (symbolic links followed) is
 * not a regular file inside the folder. A folder is never listed.
 *
 * The folder's version is a short text that changes whenever a file the
 * panel may read (the panel file and every bitmap beside it) is added,
 * removed, resized or written: the page asks for it a few times a second
 * and loads the panel again when it differs.
 */
#ifndef GAUGEHOST_SERVED_FOLDER_H
#define GAUGEHOST_SERVED_FOLDER_H

#include <filesystem>
#include <string>
#include <vector>

struct ServedFolder {
  std::filesystem::path folder;  // canonical
  std::string panelName;         // the panel file's plain name in it
};

/* The panel file at `panelFile`, which must be a regular file; its folder
 * made canonical. False with the reason. */
bool OpenServedFolder(const std::string &panelFile, ServedFolder *out, std::string *error);

/* The file `request` names inside the folder (see above), or false with the
 * reason a refusal gives. */
bool ResolveServedFile(const ServedFolder &served, const std::string &request, std::filesystem::path *file,
                       std::string *error);

/* The files the page loads: the panel file first, then every bitmap (by
 * extension, any case) lying directly in the folder, by name. */
std::vector<std::string> ServedPanelFiles(const ServedFolder &served);

/* The version of those files: their names, sizes and times of change. */
std::string ServedVersion(const ServedFolder &served);

#endif
