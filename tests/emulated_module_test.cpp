// The delivered .gau in the x86 emulator, made hostile one fault at a time:
// each is stopped with a message naming what it did and where, the host
// carries on, and the module runs no more.
#include <gtest/gtest.h>

#ifdef GAUGE_EMULATED_MODULES

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "hosted_gauge.h"
#include "pe32_layout.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Delivered(const std::string &name) {
  const char *dir = std::getenv("GAUGE_WIN32_MODULES");
  std::string folder = dir ? dir : std::string(GAUGE_SOURCE_DIR) + "/build/win32/modules";
  return folder + "/" + name + ".gau";
}

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

/* The file offset of the module's update routine, and the distance from
 * its start to the module's Linkage (data): the module may be moved. */
struct Places {
  size_t updateOffset = 0;
  int32_t toLinkage = 0;
};

bool Find(const std::vector<uint8_t> &file, Places *out) {
  Pe32Layout layout;
  std::string error;
  if (!ReadPe32Layout(file, &layout, &error)) return false;
  std::vector<uint8_t> image(layout.imageSize);
  LayOutPe32(file, layout, layout.preferredBase, image.data());
  auto word = [&](uint32_t rva) {
    uint32_t v;
    std::memcpy(&v, image.data() + rva, 4);
    return v;
  };
  uint32_t linkage = 0;
  for (const Pe32Export &e : layout.exports)
    if (e.name == "Linkage") linkage = e.rva;
  uint32_t header = word(linkage + 24) - layout.preferredBase;
  uint32_t update = word(header + 24) - layout.preferredBase;
  out->toLinkage = int32_t(linkage - update);
  for (const Pe32Section &s : layout.sections)
    if (update >= s.rva && update < s.rva + s.fileSize) out->updateOffset = s.fileOffset + (update - s.rva);
  return out->updateOffset != 0;
}

class EmulatedModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = ReadFile(Delivered("Vantor.avmaster"));
    if (file.empty()) GTEST_SKIP() << "no delivered Vantor.avmaster.gau (build the win32 preset)";
    ASSERT_FALSE(dir.empty());
  }
  std::string Write(const std::vector<uint8_t> &bytes, const std::string &name = "Vantor.avmaster.gau") {
    std::string path = (fs::path(dir) / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return path;
  }
  static bool Said(const std::vector<std::string> &violations, const std::string &what) {
    for (const std::string &v : violations)
      if (v.find(what) != std::string::npos) return true;
    return false;
  }
  std::vector<uint8_t> file;
  TempFolder folder{"emulated-test"};
  const std::string dir = folder.path.string();
};

TEST_F(EmulatedModuleTest, AnUpdateThatMisbehavesIsStoppedAndNamed) {
  Places at;
  ASSERT_TRUE(Find(file, &at));
  auto le = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char *name;
    std::vector<uint8_t> code;  // the update routine's first bytes
    std::string message;
  } cases[] = {
      {"a loop that never ends", {0xEB, 0xFE}, "without returning (a loop that never ends?)"},
      {"a wild jump", join({0xB8}, join(le(0x12345678), {0xFF, 0xE0})), "jumped to unmapped memory at 0x12345678"},
      {"a write outside its image", join({0xC7, 0x05}, join(le(0x10), le(1))), "wrote unmapped memory at 0x00000010"},
      {"running its data", join({0xE9}, le(uint32_t(at.toLinkage - 5))), "ran data as code at"},
      {"a return that pops a wrong argument count", {0xC2, 0x08, 0x00}, "stack moved by 8 bytes"},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> bytes = file;
    std::copy(c.code.begin(), c.code.end(), bytes.begin() + long(at.updateOffset));
    HostedGauge host;
    ASSERT_TRUE(host.Load(Write(bytes))) << c.name;
    host.Start();
    host.Step(2);  // the second update finds the module stopped: no second run
    std::vector<std::string> violations = host.violations();
    EXPECT_TRUE(Said(violations, c.message)) << c.name << ": " << testing::PrintToString(violations);
    EXPECT_TRUE(Said(violations, "update at 0x")) << c.name << ": where it happened";
    EXPECT_TRUE(Said(violations, "the module runs no more")) << c.name;
    host.Unload();
  }
}

TEST_F(EmulatedModuleTest, AnImportTheHostDoesNotServeIsALoadErrorNamingIt) {
  std::vector<uint8_t> bytes = ReadFile(Delivered("Vantor.fuel-l"));
  if (bytes.empty()) GTEST_SKIP() << "no delivered Vantor.fuel-l.gau";
  const char name[] = "wsprintfA";
  auto it = std::search(bytes.begin(), bytes.end(), name, name + 9);
  ASSERT_NE(it, bytes.end());
  it[8] = 'W';
  HostedGauge host;
  EXPECT_FALSE(host.Load(Write(bytes, "Vantor.fuel-l.gau")));
  EXPECT_TRUE(Said(host.violations(), "imports wsprintfW from USER32.dll, which this host does not serve"))
      << testing::PrintToString(host.violations());
}

TEST_F(EmulatedModuleTest, EveryCutOfTheFileIsRefusedOrLoadsWithoutHarm) {
  // Truncations walk the headers, tables and sections: each must be a clear
  // refusal (or, past the last table the loader reads, a working load).
  for (size_t size : {size_t(0), size_t(2), size_t(64), size_t(0x80), size_t(0x180), size_t(0x400), file.size() / 2,
                      file.size() - 1}) {
    std::vector<uint8_t> bytes(file.begin(), file.begin() + long(size));
    HostedGauge host;
    if (!host.Load(Write(bytes))) {
      EXPECT_FALSE(host.violations().empty()) << size;
      continue;
    }
    host.Start();
    host.Step();
  }
}

}  // namespace

#endif
