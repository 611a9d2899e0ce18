/* file_access_posix.cpp - a user's file through open and fstat (Linux and
 * the browser's in-memory file system). */
#include "file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text_file.h"

namespace {

const char *KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other";
}

/* Opens `path` for reading when it is a regular file: the descriptor, or -1
 * with *why. O_NONBLOCK: opening a FIFO would otherwise wait for a writer. */
int OpenRegular(const std::string &path, struct stat *info, std::string *why) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *why = OpenError(errno);
    return -1;
  }
  if (fstat(fd, info) != 0) {
    *why = OpenError(errno);
  } else if (!S_ISREG(info->st_mode)) {
    *why = std::string("is ") + KindOf(info->st_mode) + ", not a regular file";
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

}  // namespace

std::string WhyUnreadable(const std::string &path) {
  struct stat info;
  std::string why;
  int fd = OpenRegular(path, &info, &why);
  if (fd >= 0) close(fd);
  return why;
}

bool ReadFileUpTo(const std::string &path, size_t limit, std::string *bytes, std::string *why) {
  struct stat info;
  int fd = OpenRegular(path, &info, why);
  if (fd < 0) return false;
  // The buffer starts at the size the file says it has, not at the limit: a
  // 64 MB limit filled with zeros cost the browser's first picture most of
  // its start (and grew its memory to match). A file that grows while read
  // still stops at the limit.
  const size_t said = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  bytes->resize(std::min(limit, std::max<size_t>(said + 1, 4096)));
  size_t got = 0;
  for (;;) {
    if (got == bytes->size()) {
      if (got == limit) break;
      bytes->resize(bytes->size() < limit / 2 ? bytes->size() * 2 : limit);
    }
    ssize_t n = read(fd, &(*bytes)[got], bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = OpenError(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(got);
  return true;
}
