/* file_access_win32.cpp - a user's file through the C++ library, which on
 * Windows neither opens a directory nor waits on a device. */
#include "file_access.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "text_file.h"

// Asks for the status with an error code, so a failed lookup does not throw. A status that cannot
// be had is neither not_found nor any other type, so it also reads as "does not exist".
std::string WhyUnreadable(const std::string &path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "does not exist";
  if (!std::filesystem::is_regular_file(status))
    return std::filesystem::is_directory(status) ? "is a directory, not a regular file" : "is not a regular file";
  // A trial open catches what the status cannot show, such as a missing permission; OpenError
  // turns errno into the shared wording.
  std::ifstream file(path, std::ios::binary);
  if (!file) return OpenError(errno);
  return "";
}

bool ReadFileUpTo(const std::string &path, size_t limit, std::string *bytes, std::string *why) {
  *why = WhyUnreadable(path);
  if (!why->empty()) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *why = OpenError(errno);
    return false;
  }
  // Reads into a buffer of `limit` bytes, then shrinks it to what arrived: for limit 1001 and a
  // 10-byte file, gcount is 10. A short file sets only eof and fail, so only bad() counts as a
  // failed read.
  bytes->resize(limit);
  file.read(&(*bytes)[0], static_cast<std::streamsize>(bytes->size()));
  if (file.bad()) {
    *why = "cannot be read: the read failed";
    return false;
  }
  bytes->resize(static_cast<size_t>(file.gcount()));
  return true;
}
