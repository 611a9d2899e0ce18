// Panels written carelessly or to do harm: what one panel may load, window
// names and numbers, a background's pixel offset, and files that are no
// files or cannot be read. Each is refused with a message that names the
// line or the file and says why, before anything is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "contact_sheet.h"
#include "gauge_info.h"
#include "panel.h"
#include "panel_layout.h"
#include "panel_limits.h"
#include "pe_file.h"
#include "scenario.h"
#include "temp_folder.h"
#include "text_file.h"
#include "window_file_names.h"

namespace fs = std::filesystem;

namespace {

struct Folder : TempFolder {
  Folder() : TempFolder("hostile-panel") {}
};

std::string Windows(int count, int gauges, const std::string &size, const std::string &gauge) {
  std::ostringstream text;
  for (int w = 0; w < count; ++w) {
    text << "[Window" << w << "]\nsize_mm=" << size << "\n";
    for (int g = 0; g < gauges; ++g) text << "gauge" << g << "=" << gauge << "\n";
  }
  return text.str();
}

// A panel inside the file's rules can still ask for far more than a machine
// has. The limits are checked before a module is looked for: the modules
// folder here has none, so a limit that came late would say so instead.
TEST(PanelLimits, AreKeptBeforeAnyModuleIsLoaded) {
  struct Case {
    const char *wrong;
    std::string text;
    const char *message;
  } cases[] = {
      {"a hundred windows of a hundred copies load",
       Windows(100, 100, "100", "Vantor.avmaster!Vantor.avmaster.gau, 0, 0"),
       ":35: more than 32 gauges of Vantor.avmaster in one panel"},
      {"a hundred windows of a hundred modules load",
       [] {
         std::string text;
         for (int w = 0; w < 100; ++w) {
           text += "[Window" + std::to_string(w) + "]\nsize_mm=10\n";
           for (int g = 0; g < 100; ++g)
             text += "gauge" + std::to_string(g) + "=m" + std::to_string(w) + "_" + std::to_string(g) + "!g, 0, 0\n";
         }
         return text;
       }(),
       ":263: more than 256 gauges in one panel"},
      {"33 gauges of one module load", Windows(1, 33, "100", "mox_fuelpump!MOX Fuel Pump, 0, 0"),
       ":35: more than 32 gauges of mox_fuelpump in one panel"},
      {"module names differing in case escape the count",
       Windows(1, 20, "100", "mox_fuelpump!g, 0, 0") + Windows(0, 0, "", "") + "gauge20=MOX_FUELPUMP!g, 0, 0\n" +
           [] {
             std::string more;
             for (int g = 21; g < 33; ++g) more += "gauge" + std::to_string(g) + "=Mox_FuelPump!g, 0, 0\n";
             return more;
           }(),
       ":35: more than 32 gauges of Mox_FuelPump in one panel"},
      {"five windows of the largest size are drawn", Windows(5, 0, "4096, 4096", ""),
       ":9: [Window4] at 4096 x 4096 takes the panel's pictures past 67108864 pixels"},
      {"gauges' given sizes are left out of the sum",
       Windows(3, 0, "4096, 4096", "") + "[Window3]\nsize_mm=100\ngauge0=m!g, 0, 0, 4096, 4096\n",
       ":9: m at 4096 x 4096 takes the panel's pictures past 67108864 pixels"},
  };
  for (const Case &c : cases) {
    Folder folder;
    const std::string path = folder.Write("panel.cfg", c.text);
    Panel panel;
    PanelLayout layout;
    std::string error;
    EXPECT_FALSE(LoadPanel(path, folder.Path("no-modules"), &panel, &layout, &error, nullptr)) << c.wrong;
    EXPECT_EQ(error.rfind(path + ":", 0), 0u) << c.wrong << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.wrong << ": " << error;
    EXPECT_TRUE(panel.gauges().empty()) << c.wrong;
  }
}

// `click` and `snapshot` name a window by number or title: a number is
// always the window's number, however it is written.
TEST(PanelLayout, ANumberNamesTheWindowOfThatNumber) {
  PanelLayout layout;
  for (int number : {0, 5, 7}) {
    PanelWindow w;
    w.number = number;
    w.title = number == 0 ? "05" : number == 5 ? "Engine" : "Radio";  // "05" only as a hand-made layout can have it
    layout.file.windows.push_back(w);
  }
  struct Case {
    const char *name;
    int window;  // index, -1 for none
  } cases[] = {{"05", 1}, {"5", 1},      {"005", 1}, {"0", 0},    {"00", 0}, {"Radio", 2},
               {"7", 2},  {"Engine", 1}, {"99", -1}, {"100", -1}, {"", -1},  {"radio", -1}};
  for (const Case &c : cases) {
    std::optional<size_t> found = layout.FindWindow(c.name);
    EXPECT_EQ(found ? static_cast<int>(*found) : -1, c.window) << "'" << c.name << "'";
  }
}

// Each window is drawn to a file of its own, whatever its title.
TEST(WindowFileNames, AreDistinctForTitlesThatMeet) {
  struct Case {
    const char *wrong;
    std::vector<std::string> titles;
    std::vector<std::string> names;
  } cases[] = {
      {"titles are not names", {"Main panel", "Radio"}, {"Main panel", "Radio"}},
      {"a path separator and an underscore overwrite", {"a/b", "a_b"}, {"a_b (Window00)", "a_b (Window01)"}},
      {"two titles alike overwrite", {"Main", "Main", "Other"}, {"Main (Window00)", "Main (Window01)", "Other"}},
      {"case alone tells them apart", {"Radio", "RADIO"}, {"Radio (Window00)", "RADIO (Window01)"}},
      {"a leading dot hides the file", {".hidden", "../up"}, {"_hidden", "_._up"}},
  };
  for (const Case &c : cases) {
    PanelFile file;
    for (size_t i = 0; i < c.titles.size(); ++i) {
      PanelWindow w;
      w.number = static_cast<int>(i);
      w.title = c.titles[i];
      file.windows.push_back(w);
    }
    EXPECT_EQ(WindowFileNames(file), c.names) << c.wrong;
  }
}

/* A 4 x 2 8-bit BMP whose pixels are all index 1, `gap` bytes of index 7
 * before them, and bfOffBits as given (or where the pixels are). */
std::string Bmp(uint32_t gap, int64_t offset = -1) {
  std::string bytes(14 + 40 + 1024 + gap + 8, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  put32(10, offset >= 0 ? static_cast<uint32_t>(offset) : 14 + 40 + 1024 + gap);
  put32(14, 40);
  put32(18, 4);
  put32(22, 2);
  bytes[26] = 1;
  bytes[28] = 8;
  for (uint32_t i = 0; i < gap; ++i) bytes[14 + 40 + 1024 + i] = 7;
  for (size_t i = bytes.size() - 8; i < bytes.size(); ++i) bytes[i] = 1;
  return bytes;
}

// A BMP may keep a gap between its palette and its pixels; bfOffBits says
// where they start, and must lie in the file.
TEST(PanelBackground, IsReadFromWhereItsPixelsStart) {
  struct Case {
    const char *wrong;
    std::string bytes;
    const char *error;  // null: read, every pixel index 1
  } cases[] = {
      {"the gap is drawn", Bmp(6), nullptr},
      {"no gap is misread", Bmp(0), nullptr},
      {"an offset past the file is followed", Bmp(0, 1 << 20), "pixel data offset 1048576 lies outside the file"},
      {"an offset into the palette is followed", Bmp(0, 100), "pixel data offset lies inside its header or palette"},
      {"pixels cut short by the offset are read", Bmp(0, 14 + 40 + 1024 + 4), "pixels run past"},
  };
  for (const Case &c : cases) {
    Folder folder;
    folder.Write("bg.bmp", c.bytes);
    const std::string path = folder.Write("panel.cfg", "[Window00]\nsize_mm=4\nfile=bg.bmp\n");
    Panel panel;
    PanelLayout layout;
    std::string error;
    const bool loaded = LoadPanel(path, folder.Path("no-modules"), &panel, &layout, &error, nullptr);
    if (c.error) {
      EXPECT_FALSE(loaded) << c.wrong;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.wrong << ": " << error;
    } else {
      ASSERT_TRUE(loaded) << c.wrong << ": " << error;
      EXPECT_EQ(layout.backgrounds[0].pixels, std::vector<uint8_t>(8, 1)) << c.wrong;
    }
  }
}

// The limit on a file's size holds at its edge, whatever size the file
// says it has: a file the system cannot size before reading (st_size 0, as
// under /proc) is still read whole, and a file's claim never makes the
// reader stop short or read past the limit.
TEST(UserFiles, AreReadWholeUpToTheirLimit) {
  const size_t limit = 10000;
  struct Case {
    const char *wrong;
    size_t size;
    bool read;
  } cases[] = {{"an empty file is refused", 0, true},
               {"a file shorter than the first buffer is cut", 100, true},
               {"a file longer than the first buffer is cut", 5000, true},
               {"a file exactly at the limit is refused", limit, true},
               {"a file one byte past the limit is taken", limit + 1, false},
               {"a file far past the limit is taken", 3 * limit, false}};
  for (const Case &c : cases) {
    Folder folder;
    std::string bytes(c.size, 'x');
    for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>('a' + i % 26);
    const std::string path = folder.Write("f", bytes);
    std::string got, error;
    EXPECT_EQ(ReadRegularFile(path, limit, &got, &error), c.read) << c.wrong << ": " << error;
    if (c.read) EXPECT_EQ(got, bytes) << c.wrong;
    if (!c.read) EXPECT_EQ(error, path + ": larger than 10000 bytes") << c.wrong;
  }
#ifdef __linux__
  std::string status, error;
  ASSERT_TRUE(ReadRegularFile("/proc/self/status", 1 << 20, &status, &error)) << error;
  EXPECT_NE(status.find("\nVmRSS:"), std::string::npos) << "a file of unknown size read short: " << status.size();
#endif
}

#ifndef _WIN32
// A file that cannot be read, named as a panel file, background, script,
// module or picture, is refused at once with why: a FIFO (opening it to read
// would wait for a writer), a device, a folder, a file that is not there or
// may not be read.
TEST(UserFiles, ThatCannotBeReadAreRefusedSayingWhy) {
  struct Kind {
    const char *kind;
    const char *message;
  } kinds[] = {{"folder", "is a directory, not a regular file"},
               {"fifo", "is a FIFO, not a regular file"},
               {"device", "is a device, not a regular file"},
               {"missing", "does not exist"},
               {"under a file", "is in no folder: a part of its path is a file, not a directory"},
               {"unreadable", "cannot be read: permission denied"}};
  for (const Kind &k : kinds) {
    Folder folder;
    std::string odd = folder.Path("odd");
    const std::string kind = k.kind;
    if (kind == "folder") ASSERT_TRUE(fs::create_directory(odd));
    if (kind == "fifo") ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0);
    if (kind == "device") fs::create_symlink("/dev/null", odd);  // links are followed, as before
    if (kind == "under a file") odd = folder.Write("plain", "text") + "/odd";
    if (kind == "unreadable") {
      if (geteuid() == 0) continue;  // root reads it all the same
      folder.Write("odd", "[Window00]\nsize_mm=4\n");
      ASSERT_EQ(chmod(odd.c_str(), 0), 0);
    }

    Panel panel;
    PanelLayout layout;
    std::string error;
    EXPECT_FALSE(LoadPanel(odd, folder.Path("no-modules"), &panel, &layout, &error, nullptr)) << k.kind;
    EXPECT_EQ(error, odd + ": " + k.message) << k.kind;

    const std::string cfg = folder.Write("panel.cfg", "[Window00]\nsize_mm=4\nfile=odd\n");
    if (kind != "under a file") {
      EXPECT_FALSE(LoadPanel(cfg, folder.Path("no-modules"), &panel, &layout, &error, nullptr)) << k.kind;
      EXPECT_NE(error.find(odd + ": " + k.message), std::string::npos) << k.kind << ": " << error;
    }

    std::ostringstream err;
    ScenarioOptions options;
    options.err = &err;
    EXPECT_EQ(RunScenarioFile(odd, options), kScenarioBadScript) << k.kind;
    EXPECT_NE(err.str().find(odd + ": " + k.message), std::string::npos) << k.kind << ": " << err.str();

    err.str("");
    EXPECT_EQ(RunScenarioFile(folder.Write("s.txt", "load " + odd + "\n"), options), kScenarioBadScript);
    EXPECT_NE(err.str().find("no module file at " + odd + " (it " + k.message + ")"), std::string::npos)
        << k.kind << ": " << err.str();

    GaugeInfo info;
    EXPECT_FALSE(ReadGaugeInfo(odd, &info, &error)) << k.kind;
    EXPECT_EQ(error, odd + ": no module file there (it " + k.message + ")") << k.kind;

    Image picture;
    EXPECT_FALSE(ReadPng(odd, &picture, &error)) << k.kind;
    EXPECT_EQ(error, odd + ": " + k.message) << k.kind;

    PeImage image;
    EXPECT_FALSE(ReadPeFile(odd, &image, &error)) << k.kind;
    EXPECT_EQ(error, odd + ": " + k.message) << k.kind;
  }
}
#endif

}  // namespace
