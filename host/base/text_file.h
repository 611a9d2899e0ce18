/* text_file.h - how the host reads the files a user names (panel files,
 * backgrounds, scripts): only a regular file, never past a size, and for
 * texts one set of rules on encodings, line ends and NUL bytes, so that a
 * panel file and a script accept and refuse the same things. */
#ifndef GAUGE_HOST_TEXT_FILE_H
#define GAUGE_HOST_TEXT_FILE_H

#include <cstddef>
#include <string>
#include <vector>

/* Reads the file at `path` whole into *bytes. Refuses, with *error saying
 * "PATH: why", anything that is not a regular file once symbolic links are
 * followed (a directory, a FIFO, a device: the open itself does not wait on
 * one), a file that cannot be read, and one longer than `maxBytes`. */
bool ReadRegularFile(const std::string &path, size_t maxBytes, std::string *bytes, std::string *error);

/* Whether the file `path` names lies inside one of the folders `roots`,
 * judged once every symbolic link in both is resolved: a link that leads out
 * is out, however its name reads. False, with *error saying "PATH: why"
 * (it is not there, or it lies outside ROOT), when it is not. */
bool FileInside(const std::string &path, const std::vector<std::string> &roots, std::string *error);

/* Why the file at `path` cannot be read, in the words that end "PATH: ...":
 * "does not exist", "is a directory, not a regular file", "cannot be read:
 * permission denied", "is in no folder: /a/b is not a directory"; "" for a
 * regular file this process may read. The same words as ReadRegularFile's. */
std::string WhyUnreadable(const std::string &path);

/* "UTF-16" or "UTF-32" when the text is saved so (by its byte order mark,
 * or by the zero bytes ASCII text has in those encodings), else null. Such a
 * text is refused by name; UTF-8, with or without its mark, is read. */
const char *ForeignEncoding(const std::string &text);

/* The text's lines, its UTF-8 byte order mark left out. Lines end in LF,
 * CR LF or a lone CR (old Mac editors); a last line needs no end. */
std::vector<std::string> TextLines(const std::string &text);

/* "a NUL byte at column N" for a line holding one (a NUL would silently end
 * a name where the host passes it on as C text), else "". */
std::string NulByteIn(const std::string &line);

#endif
