/* served_folder.cpp - the files `gaugehost serve` hands out of a panel's
 * folder and the folder's version (served_folder.h). */
#include "served_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsBitmapName(const std::string &name) {
  // The test is by extension and ignores case: "RADIO.BMP" counts; anything shorter than ".bmp"
  // cannot.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".bmp";
}

/* Whether `inner` is `outer` or lies below it; both canonical. */
bool Inside(const fs::path &outer, const fs::path &inner) {
  // Compares path parts, not text: "/a/b" is not inside "/a/bc", though as a string it is a prefix
  // of it.
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i)
    if (i == inner.end() || *o != *i) return false;
  return true;
}

}  // namespace

bool OpenServedFolder(const std::string &panelFile, ServedFolder *out, std::string *error) {
  std::error_code ec;
  // canonical resolves links and "..", so `folder` is the real folder, which Inside later compares
  // against.
  const fs::path file = fs::canonical(panelFile, ec);
  if (ec || !fs::is_regular_file(file, ec)) {
    *error = panelFile + ": " + (ec ? ec.message() : "not a file");
    return false;
  }
  out->folder = file.parent_path();
  out->panelName = file.filename().string();
  return true;
}

bool ResolveServedFile(const ServedFolder &served, const std::string &request, fs::path *file, std::string *error) {
  // The text is checked before the disk is touched: an absolute path, a backslash or a NUL fails
  // without any file being read.
  if (request.empty() || request.front() == '/' || request.find('\\') != std::string::npos ||
      request.find('\0') != std::string::npos) {
    *error = "not a file of the panel's folder";
    return false;
  }
  std::string part;
  std::istringstream parts(request);
  // Splitting on '/' catches "a//b", "./x" and "../x"; a trailing '/' gives no empty part, so it
  // needs its own test below.
  while (std::getline(parts, part, '/'))
    if (part.empty() || part == "." || part == "..") {
      *error = "not a file of the panel's folder";
      return false;
    }
  if (request.back() == '/') {
    *error = "a folder is not listed";
    return false;
  }
  std::error_code ec;
  // canonical fails for a path that does not exist, which gives the "no such file" answer.
  const fs::path found = fs::canonical(served.folder / request, ec);
  if (ec) {
    *error = "no such file in the panel's folder";
    return false;
  }
  // A link may lead out of the folder: what it reaches must still be in it.
  if (!Inside(served.folder, found)) {
    *error = "not a file of the panel's folder";
    return false;
  }
  if (!fs::is_regular_file(found, ec)) {
    *error = "a folder is not listed";
    return false;
  }
  *file = found;
  return true;
}

std::vector<std::string> ServedPanelFiles(const ServedFolder &served) {
  std::vector<std::string> bitmaps;
  std::error_code ec;
  // Passing `ec` ends the listing quietly on an error rather than throwing; an unreadable folder
  // gives just the panel file.
  for (fs::directory_iterator it(served.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    fs::path file;
    std::string refused;
    // Each bitmap goes through the same checks as a request, so a link leading out of the folder
    // is not listed.
    if (IsBitmapName(name) && ResolveServedFile(served, name, &file, &refused)) bitmaps.push_back(name);
  }
  std::sort(bitmaps.begin(), bitmaps.end());
  // The panel file goes in front after sorting, so it is always first whatever its name.
  bitmaps.insert(bitmaps.begin(), served.panelName);
  return bitmaps;
}

std::string ServedVersion(const ServedFolder &served) {
  // FNV-1a over each file's name, size and time of change: short enough to
  // be asked for several times a second.
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](const std::string &text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  };
  for (const std::string &name : ServedPanelFiles(served)) {
    std::error_code ec;
    const fs::path path = served.folder / name;
    const auto size = fs::file_size(path, ec);
    const auto when = fs::last_write_time(path, ec);
    // A file removed between the listing and these reads mixes in "gone", which still changes the
    // hash.
    mix(name + "\n" +
        (ec ? std::string("gone") : std::to_string(size) + " " + std::to_string(when.time_since_epoch().count())) +
        "\n");
  }
  std::ostringstream text;
  // Sent as plain hex text; the page only compares it for a change.
  text << std::hex << hash;
  return text.str();
}
