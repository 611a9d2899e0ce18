/* text_file.cpp - regular files only, and the rules every text shares. */
#include "text_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "file_access.h"

std::string OpenError(int error) {
  if (error == ENOENT) return "does not exist";
  if (error == ENOTDIR) return "is in no folder: a part of its path is a file, not a directory";
  if (error == EACCES || error == EPERM) return "cannot be read: permission denied";
  if (error == ELOOP) return "is a loop of symbolic links";
  if (error == ENAMETOOLONG) return "is a name too long for this system";
  // Any other errno falls back to the system's own text.
  return std::string("cannot be read: ") + std::strerror(error);
}

bool ReadRegularFile(const std::string &path, size_t maxBytes, std::string *bytes, std::string *error) {
  std::string why;
  // One byte past the limit is enough to know the file is too large.
  if (!ReadFileUpTo(path, maxBytes + 1, bytes, &why)) {
    // On every refusal the bytes are cleared, so a caller never holds part of a file.
    bytes->clear();
    *error = path + ": " + why;
    return false;
  }
  if (bytes->size() > maxBytes) {
    bytes->clear();
    *error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  return true;
}

bool FileInside(const std::string &path, const std::vector<std::string> &roots, std::string *error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // canonical needs the file to exist and resolves every link, so a link leading out is judged by
  // where it lands.
  const fs::path real = fs::canonical(path, ec);
  if (ec) {
    *error = path + ": cannot be read (" + ec.message() + ")";
    return false;
  }
  std::string shown;
  for (const std::string &root : roots) {
    const fs::path folder = fs::canonical(root, ec);
    // A root that cannot be resolved is skipped and left out of the message.
    if (ec) continue;
    // Inside when the folder's parts begin the file's.
    auto part = real.begin();
    bool inside = true;
    for (const fs::path &p : folder) {
      if (p.empty()) continue;  // the empty last part of a path ending in a separator
      // Whole parts are compared, not text, so /ab/c is not inside /a.
      if (part == real.end() || *part != p) {
        inside = false;
        break;
      }
      ++part;
    }
    // At least one part must remain past the folder's, so the root itself is not inside it: /a/b
    // under /a is.
    if (inside && part != real.end()) return true;
    shown += (shown.empty() ? "" : " or ") + folder.string();
  }
  *error = path + ": lies outside " + (shown.empty() ? "every folder it may be read from" : shown) +
           (real.string() != fs::path(path).lexically_normal().string() ? " (it is " + real.string() + ")" : "");
  return false;
}

const char *ForeignEncoding(const std::string &t) {
  auto starts = [&](const char *bom, size_t n) { return t.size() >= n && t.compare(0, n, bom, n) == 0; };
  // The 4-byte mark begins with the 2-byte one, so UTF-32 must be tested first. The same holds
  // without a mark: "A" in UTF-32 also fits the UTF-16 pattern.
  if (starts("\xFF\xFE\0\0", 4) || starts("\0\0\xFE\xFF", 4)) return "UTF-32";
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) return "UTF-16";
  if (t.size() >= 4 && t[0] != '\0' && t[1] == '\0' && t[2] == '\0' && t[3] == '\0') return "UTF-32";
  if (t.size() >= 2 && ((t[0] != '\0' && t[1] == '\0') || (t[0] == '\0' && t[1] != '\0'))) return "UTF-16";
  return nullptr;
}

std::vector<std::string> TextLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  // A text shorter than the mark compares unequal and starts at 0.
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      // CR LF counts as one line end: "a\r\nb\rc" gives a, b, c.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // A final end adds no empty line: "a\n" gives one line, but "a\n\n" gives "a" and "".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string NulByteIn(const std::string &line) {
  size_t nul = line.find('\0');
  // Columns count from 1: a NUL first in the line is column 1.
  return nul == std::string::npos ? "" : "a NUL byte at column " + std::to_string(nul + 1);
}
