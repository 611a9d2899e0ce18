/* file_access.h - the system's part of reading a file a user names: why it
 * cannot be read, and its bytes up to a limit. One file per system, chosen
 * by the build: file_access_posix.cpp (Linux and the browser) and
 * file_access_win32.cpp. text_file.cpp builds the host's rules on these.
 * Private to host/base. */
#ifndef GAUGE_HOST_FILE_ACCESS_H
#define GAUGE_HOST_FILE_ACCESS_H

#include <cstddef>
#include <string>

/* What an open's errno means to someone who named the file, in the words
 * that end "PATH: ...": "does not exist", "cannot be read: permission
 * denied", ... (text_file.cpp). */
std::string OpenError(int error);

/* Reads at most `limit` bytes of the regular file at `path` into *bytes.
 * False, with *why in the words of OpenError, when it is no regular file or
 * cannot be read; opening never waits on a FIFO or a device. */
bool ReadFileUpTo(const std::string &path, size_t limit, std::string *bytes, std::string *why);

#endif
