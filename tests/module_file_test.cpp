// The delivered .gau files themselves, as the simulator's loader sees them:
// PE32 DLLs for i386 that export exactly Linkage and ImportTable under their
// delivered name, link no runtime, import only what their gauge calls, and
// carry their resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "bitmap.h"
#include "pe_file.h"

namespace {

// One bitmap resource expected in a module: its resource id and the width and height it must
// decode to.
struct Bmp {
  uint32_t id;
  int width, height;
};

// One delivered file and what the test expects of it: imports are matched as "DLL!function" with
// the DLL name upper-cased by Upper, bitmaps are looked up under resource type 2 by number, and
// sounds under type 10 by name.
struct ModuleFile {
  const char *file;
  std::set<std::string> allowedImports;  // "DLL!function", DLL in upper case
  std::vector<Bmp> bitmaps;
  std::vector<std::string> sounds;
};

const std::set<std::string> kSoundImports = {"DSOUND.DLL!DirectSoundCreate", "DSOUND.DLL!#1",
                                             "KERNEL32.DLL!FindResourceA",   "KERNEL32.DLL!LoadResource",
                                             "KERNEL32.DLL!LockResource",    "KERNEL32.DLL!SizeofResource",
                                             "KERNEL32.DLL!LocalAlloc",      "KERNEL32.DLL!LocalFree",
                                             "USER32.DLL!GetActiveWindow"};

// A module given an empty import set must import nothing at all, since every import it has would
// fail the lookup in the set.
const ModuleFile kModules[] = {
    {"Vantor.avmaster.gau", {}, {{4096, 53, 81}, {8192, 28, 28}, {8195, 28, 28}}, {}},
    {"Vantor.fuel-l.gau",
     {"USER32.DLL!wsprintfA"},
     {{4096, 302, 302}, {4144, 129, 129}, {8192, 112, 25}, {8194, 33, 7}},
     {}},
    {"KORV_NAV_ADF.gau", {}, {{4096, 501, 154}, {8192, 61, 35}}, {}},
    {"mox_jetstarter.gau", kSoundImports, {{4096, 56, 94}, {8192, 56, 94}}, {"CLICK", "SPOOL", "ROAR", "DOWN"}},
    {"mox_fuelpump.gau", kSoundImports, {{4096, 56, 94}, {8192, 56, 94}}, {"CLICK", "DOWN"}},
    // Ours, the starter's and the pump's partner: it calls no platform function.
    {"engine3_power.gau", {}, {{4096, 120, 120}, {8192, 40, 76}, {8194, 34, 20}, {8196, 34, 20}, {8198, 34, 20}}, {}},
};

// Lets gtest name a failing parameter by its file name rather than printing the struct's bytes.
void PrintTo(const ModuleFile &m, std::ostream *os) { *os << m.file; }

// Each char is cast to unsigned char first, because std::toupper is undefined for negative values
// other than EOF.
std::string Upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class DeliveredModule : public ::testing::TestWithParam<ModuleFile> {};

TEST_P(DeliveredModule, LoadsOnTheSimulatorsWindows) {
  // The test is skipped, not failed, when the environment variable is unset or the named file
  // cannot be opened.
  const char *dir = std::getenv("GAUGE_WIN32_MODULES");
  if (!dir) GTEST_SKIP() << "GAUGE_WIN32_MODULES names no folder of built .gau files";
  const ModuleFile &m = GetParam();
  std::string path = std::string(dir) + "/" + m.file;
  if (!std::ifstream(path)) GTEST_SKIP() << path << " is not built";

  PeImage pe;
  std::string error;
  ASSERT_TRUE(ReadPeFile(path, &pe, &error)) << error;
  EXPECT_EQ(pe.machine, 0x14C);  // i386
  EXPECT_TRUE(pe.IsDll());
  EXPECT_EQ(pe.subsystemMajor, 4);
  EXPECT_EQ(pe.subsystemMinor, 0);
  EXPECT_FALSE(pe.hasTls);
  EXPECT_EQ(pe.exportName, m.file);
  // Compared as an ordered vector, so the module must export exactly these two names and no
  // others.
  EXPECT_EQ(pe.exports, (std::vector<std::string>{"ImportTable", "Linkage"}));
  // The allowed set limits imports without requiring any of them: a module may import fewer than
  // its set lists, but never anything outside it.
  for (const PeImport &imp : pe.imports)
    EXPECT_TRUE(m.allowedImports.count(Upper(imp.dll) + "!" + imp.function))
        << m.file << " imports " << imp.dll << "!" << imp.function;

  for (const Bmp &b : m.bitmaps) {
    const PeResource *r = pe.Find(2, b.id);
    ASSERT_NE(r, nullptr) << "bitmap " << b.id;
    Bitmap bitmap;
    ASSERT_TRUE(DecodeDib(r->data.data(), r->data.size(), &bitmap, &error)) << b.id << ": " << error;
    EXPECT_EQ(bitmap.width, b.width) << b.id;
    EXPECT_EQ(bitmap.height, b.height) << b.id;
  }
  for (const std::string &s : m.sounds) {
    const PeResource *r = pe.Find(10, s);
    ASSERT_NE(r, nullptr) << "sound " << s;
    EXPECT_EQ(std::string(r->data.begin(), r->data.begin() + 4), "RIFF");
  }
  // Resource type 16 under id 1 holds the version information.
  EXPECT_NE(pe.Find(16, 1u), nullptr) << "version resource";
}

// gtest parameter names may use only letters, digits and underscores, so every other character is
// replaced, turning "Vantor.fuel-l.gau" into "Vantor_fuel_l_gau".
INSTANTIATE_TEST_SUITE_P(EveryModule, DeliveredModule, ::testing::ValuesIn(kModules), [](const auto &info) {
  std::string n;
  for (char c : std::string(info.param.file)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
});

}  // namespace
