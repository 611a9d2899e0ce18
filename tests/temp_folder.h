// temp_folder.h - a folder of the test's own in the system's temporary
// folder: made fresh under a name no other process can guess or take, and
// removed after. Tests run in several processes at once (the Windows
// build's shards, ctest -j), so a name from a counter, rand() or the process
// id can meet another's.
#ifndef GAUGE_TESTS_TEMP_FOLDER_H
#define GAUGE_TESTS_TEMP_FOLDER_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

struct TempFolder {
  std::filesystem::path path;  // empty when no folder could be made

  explicit TempFolder(const std::string &prefix = "gauge-test") {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
    // No mkdtemp: a random name, taken only if creating it makes it new.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      char name[17];
      std::snprintf(name, sizeof name, "%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
      const std::filesystem::path candidate = base / (prefix + "-" + name);
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) path = candidate;
    }
#else
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (mkdtemp(&pattern[0])) path = pattern;
#endif
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  std::string Path(const std::string &name) const { return (path / name).string(); }
  std::string Write(const std::string &name, const std::string &bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
    return Path(name);
  }
};

#endif
