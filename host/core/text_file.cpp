/* text_file.cpp - regular files only, and the rules every text shares. */
#include "text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// This is reached only once a file is known not to be regular. A type other than the four named is
// called "something other".
const char *KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other";
}
#endif

/* What an open's errno means to someone who named the file. */
std::string OpenError(int error) {
  // The phrase follows the path in a "path: why" message. An errno not listed falls back to the
  // system's own text.
  if (error == ENOENT) return "does not exist";
  if (error == ENOTDIR) return "is in no folder: a part of its path is a file, not a directory";
  if (error == EACCES || error == EPERM) return "cannot be read: permission denied";
  if (error == ELOOP) return "is a loop of symbolic links";
  if (error == ENAMETOOLONG) return "is a name too long for this system";
  return std::string("cannot be read: ") + std::strerror(error);
}

}  // namespace

// An empty answer means the path opens as a regular file. On POSIX it opens first and then checks
// the open descriptor, so the type reported is that of the file actually opened.
std::string WhyUnreadable(const std::string &path) {
#ifdef _WIN32
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "does not exist";
  if (!std::filesystem::is_regular_file(status))
    return std::filesystem::is_directory(status) ? "is a directory, not a regular file" : "is not a regular file";
  std::ifstream file(path, std::ios::binary);
  if (!file) return OpenError(errno);
  return "";
#else
  // O_NONBLOCK keeps a FIFO from waiting for a writer. The descriptor is closed on every path
  // below.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return OpenError(errno);
  struct stat info;
  std::string why;
  if (fstat(fd, &info) != 0)
    why = OpenError(errno);
  else if (!S_ISREG(info.st_mode))
    why = std::string("is ") + KindOf(info.st_mode) + ", not a regular file";
  close(fd);
  return why;
#endif
}

// The bytes are cleared on entry and again on any failure, so a caller never keeps a partial read.
// Up to maxBytes + 1 bytes are read, so a file over the limit can be told from one exactly at it.
bool ReadRegularFile(const std::string &path, size_t maxBytes, std::string *bytes, std::string *error) {
  bytes->clear();
  auto fail = [&](const std::string &why) {
    bytes->clear();
    *error = path + ": " + why;
    return false;
  };
#ifdef _WIN32
  std::string why = WhyUnreadable(path);
  if (!why.empty()) return fail(why);
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail(OpenError(errno));
  // The buffer is sized to the limit plus one, and gcount then trims it to what was read.
  bytes->resize(maxBytes + 1);
  file.read(&(*bytes)[0], static_cast<std::streamsize>(bytes->size()));
  if (file.bad()) return fail("cannot be read: the read failed");
  bytes->resize(static_cast<size_t>(file.gcount()));
#else
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(OpenError(errno));
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    return fail(OpenError(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return fail(std::string("is ") + KindOf(info.st_mode) + ", not a regular file");
  }
  // One byte past the limit is enough to know the file is too large. The
  // buffer starts at the size the file says it has, not at the limit: a
  // 64 MB limit filled with zeros cost the browser's first picture most of
  // its start (and grew its memory to match). A file that grows while read
  // still stops at the limit.
  const size_t limit = maxBytes + 1;
  // A size of 0 or below counts as unknown and takes the 4096 floor.
  const size_t said = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  // A 10000-byte file with a large limit starts at 10001 bytes, so the read meets the end without
  // a resize. A 1000-byte file starts at 4096.
  bytes->resize(std::min(limit, std::max<size_t>(said + 1, 4096)));
  size_t got = 0;
  for (;;) {
    if (got == bytes->size()) {
      // Holding limit bytes means one byte past maxBytes is in, enough for the check below to
      // reject the file.
      if (got == limit) break;
      // Doubling stops at the limit. For example, with a limit of 10001 the buffer goes from 4096
      // to 8192 and then straight to 10001.
      bytes->resize(bytes->size() < limit / 2 ? bytes->size() * 2 : limit);
    }
    ssize_t n = read(fd, &(*bytes)[got], bytes->size() - got);
    // A read cut short by a signal is tried again, not taken as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return fail(OpenError(errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(got);
#endif
  // A file of exactly maxBytes passes.
  if (bytes->size() > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes");
  return true;
}

// canonical resolves links and "..", so a link that leads out of every root is judged by where it
// ends. A root that cannot be resolved is skipped and left out of the message.
bool FileInside(const std::string &path, const std::vector<std::string> &roots, std::string *error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  if (ec) {
    *error = path + ": cannot be read (" + ec.message() + ")";
    return false;
  }
  std::string shown;
  for (const std::string &root : roots) {
    const fs::path folder = fs::canonical(root, ec);
    if (ec) continue;
    // Inside when the folder's parts begin the file's.
    auto part = real.begin();
    bool inside = true;
    for (const fs::path &p : folder) {
      if (p.empty()) continue;  // the empty last part of a path ending in a separator
      if (part == real.end() || *part != p) {
        inside = false;
        break;
      }
      ++part;
    }
    // The file needs a part past the folder's, so the folder itself is not inside. Parts are
    // compared whole: /data/a.txt lies inside /data, but /database/x does not.
    if (inside && part != real.end()) return true;
    shown += (shown.empty() ? "" : " or ") + folder.string();
  }
  *error = path + ": lies outside " + (shown.empty() ? "every folder it may be read from" : shown) +
           (real.string() != fs::path(path).lexically_normal().string() ? " (it is " + real.string() + ")" : "");
  return false;
}

// UTF-32 marks are tested first because FF FE 00 00 also begins with the UTF-16 mark. Without a
// mark, NULs among the first bytes decide. The result is null when neither test fires.
const char *ForeignEncoding(const std::string &t) {
  auto starts = [&](const char *bom, size_t n) { return t.size() >= n && t.compare(0, n, bom, n) == 0; };
  if (starts("\xFF\xFE\0\0", 4) || starts("\0\0\xFE\xFF", 4)) return "UTF-32";
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) return "UTF-16";
  if (t.size() >= 4 && t[0] != '\0' && t[1] == '\0' && t[2] == '\0' && t[3] == '\0') return "UTF-32";
  if (t.size() >= 2 && ((t[0] != '\0' && t[1] == '\0') || (t[0] == '\0' && t[1] != '\0'))) return "UTF-16";
  return nullptr;
}

// A leading UTF-8 mark is skipped. CR, LF and CRLF each end a line, so "a\r\nb" gives "a" and "b".
// A last line without an end is kept only when it is not empty: "a\n\n" gives "a" and "".
std::vector<std::string> TextLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The column counts from 1. The result is empty when the line holds no NUL.
std::string NulByteIn(const std::string &line) {
  size_t nul = line.find('\0');
  return nul == std::string::npos ? "" : "a NUL byte at column " + std::to_string(nul + 1);
}
