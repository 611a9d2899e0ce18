// The delivered .gau in the x86 emulator, made hostile one fault at a time:
// each is stopped with a message naming what it did and where, the host
// carries on, and the module runs no more.
#include <gtest/gtest.h>

#ifdef GAUGE_EMULATED_MODULES

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "guest_machine.h"
#include "hosted_gauge.h"
#include "pe32_layout.h"
#include "pe_builder.h"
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

/* The file laid out at its preferred base, as the loader would, to read
 * the words of its records by RVA. */
struct LaidOut {
  LaidOut(const std::vector<uint8_t> &file, const Pe32Layout &layout) : image(layout.imageSize) {
    LayOutPe32(file, layout, layout.preferredBase, image.data());
  }
  uint32_t operator()(uint32_t rva) const {
    uint32_t v;
    std::memcpy(&v, image.data() + rva, 4);
    return v;
  }
  std::vector<uint8_t> image;
};

bool Find(const std::vector<uint8_t> &file, Places *out) {
  Pe32Layout layout;
  std::string error;
  if (!ReadPe32Layout(file, &layout, &error)) return false;
  const LaidOut word(file, layout);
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

/* ---- Hand-made hostile code ------------------------------------------------ */

/* Where a module's parts are, as image addresses (RVAs). The hostile code
 * goes where the kill routine starts, over the routines that run after the
 * update (kill, draw, generate) up to the next that runs before it; the
 * update routine jumps there. */
struct Parts {
  uint32_t update = 0, linkage = 0, importTable = 0;
  uint32_t room = 0, roomEnd = 0;
  std::map<std::string, uint32_t> slots;  // import address table words by function
  const Pe32Layout *layout = nullptr;
  size_t Offset(uint32_t rva) const {
    for (const Pe32Section &s : layout->sections)
      if (rva >= s.rva && rva < s.rva + s.fileSize) return s.fileOffset + (rva - s.rva);
    return 0;
  }
};

bool FindParts(const std::vector<uint8_t> &file, const Pe32Layout &layout, Parts *out) {
  const LaidOut word(file, layout);
  for (const Pe32Export &e : layout.exports) {
    if (e.name == "Linkage") out->linkage = e.rva;
    if (e.name == "ImportTable") out->importTable = e.rva;
  }
  out->layout = &layout;
  uint32_t header = word(out->linkage + 24) - layout.preferredBase;
  auto routine = [&](int i) { return word(header + 12 + 4 * uint32_t(i)) - layout.preferredBase; };
  out->update = routine(3);
  out->room = routine(6);
  out->roomEnd = UINT32_MAX;
  for (int before : {0, 1, 2, 3})  // query, install, initialize, update
    if (routine(before) > out->room) out->roomEnd = std::min(out->roomEnd, routine(before));
  for (const Pe32Import &i : layout.imports) out->slots[i.function] = i.slotRva;
  return out->Offset(out->update) && out->Offset(out->room);
}

/* Turns the fix-ups of image range [from, to) into padding: the code
 * written there has no addresses for the loader to move. */
void DropFixups(std::vector<uint8_t> &file, const Parts &parts, uint32_t from, uint32_t to) {
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, &file[at], 4);
    return v;
  };
  const size_t opt = u32(0x3C) + 24;
  const uint32_t dir = u32(opt + 96 + 5 * 8), size = u32(opt + 100 + 5 * 8);
  for (uint32_t at = dir; at + 8 <= dir + size;) {
    const size_t block = parts.Offset(at);
    const uint32_t page = u32(block), blockSize = u32(block + 4);
    if (blockSize < 8) break;
    for (uint32_t e = 8; e + 2 <= blockSize; e += 2) {
      uint16_t v = uint16_t(file[block + e] | file[block + e + 1] << 8);
      uint32_t target = page + (v & 0xFFF);
      if (v >> 12 && target + 4 > from && target < to) file[block + e] = file[block + e + 1] = 0;
    }
    at += blockSize;
  }
}

/* A few x86 instructions, written where a module's update routine starts.
 * It begins by finding itself (call; pop ebx), so that it reaches the
 * module's records and import slots wherever the module was placed. */
struct Code {
  explicit Code(const Parts &parts) : parts(parts) { Bytes({0x53, 0xE8, 0, 0, 0, 0, 0x5B}); }
  Code &Bytes(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
  Code &U32(uint32_t v) { return Bytes({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
  /* ebx holds the address of the pop, 6 bytes into the code. */
  uint32_t FromEbx(uint32_t rva) const { return rva - (parts.room + 6); }
  Code &LoadWordAt(uint32_t rva) { return Bytes({0x8B, 0x83}).U32(FromEbx(rva)); }  // mov eax, [ebx + d]
  Code &CallImport(const std::string &f) {
    auto it = parts.slots.find(f);
    EXPECT_NE(it, parts.slots.end()) << f;
    return Bytes({0xFF, 0x93}).U32(FromEbx(it == parts.slots.end() ? 0 : it->second));  // call [ebx + d]
  }
  /* A COM call through the object at [esi + at]: this, then the method
   * of vtable slot `method`, the arguments already pushed. */
  Code &Method(uint8_t at, uint8_t method) {
    return Bytes({0x8B, 0x46, at, 0x50, 0x8B, 0x08, 0xFF, 0x51, uint8_t(4 * method)});
  }
  /* DirectSoundCreate(null, &[esi], null), after room on the stack. */
  Code &MakeDevice() {
    Bytes({0x81, 0xEC}).U32(0x100).Bytes({0x89, 0xE6});  // sub esp, 256; mov esi, esp
    return Bytes({0x6A, 0x00, 0x56, 0x6A, 0x00}).CallImport("DirectSoundCreate");
  }
  Code &Store(uint8_t at, uint32_t v) { return Bytes({0xC7, 0x46, at}).U32(v); }  // mov dword [esi + at], v
  Code &PushAddress(uint8_t at) { return Bytes({0x8D, 0x46, at, 0x50}); }         // lea eax, [esi + at]; push eax
  const Parts &parts;
  std::vector<uint8_t> bytes;
};

const uint8_t kRelease = 2, kAddRef = 1, kCreateSoundBuffer = 3;

/* One hostile module per case, each stopped with its message while the
 * host carries on. */
TEST_F(EmulatedModuleTest, HostileCodeIsStoppedWithItsMessage) {
  struct Case {
    const char *name;
    const char *module;
    std::function<void(Code &)> write;
    std::string message;
  } cases[] = {
      {"rewrites the host's services table", "Vantor.avmaster",
       [](Code &c) {
         c.LoadWordAt(c.parts.importTable + 4).Bytes({0xC7, 0x40, 0x6C}).U32(0);  // mov dword [eax + 0x6C], 0
       },
       "wrote read-only memory at"},
      {"rewrites the host's return stub", "Vantor.avmaster",
       [](Code &c) {
         c.Bytes({0xC7, 0x05}).U32(0x7FFC0000).U32(0x90909090);
       },
       "wrote read-only memory at 0x7FFC0000"},
      {"registers a new named variable 300 times", "Vantor.avmaster",
       [](Code &c) {
         c.LoadWordAt(c.parts.importTable + 4).Bytes({0x89, 0xC7});  // edi: the services table
         c.Bytes({0x83, 0xEC, 0x20, 0x89, 0xE6}).Store(0, 0).Store(12, 300);
         // The name at [esi]: one byte counting 1..255, then two.
         const std::vector<uint8_t> loop = {0xFE, 0x06, 0x75, 0x05, 0xFE, 0x46, 0x01, 0xFE, 0x06,  // next name
                                            0x56, 0x6A, 0x13, 0x8D, 0x46, 0x08, 0x50,              // name, 19, storage
                                            0xFF, 0x97, 0x94, 0x00, 0x00, 0x00,                    // RegisterNamedVar
                                            0xFF, 0x4E, 0x0C};                                     // dec [esi + 12]
         c.bytes.insert(c.bytes.end(), loop.begin(), loop.end());
         c.Bytes({0x75, uint8_t(-int(loop.size() + 2)), 0x83, 0xC4, 0x20});
       },
       "past 256 named variables of one gauge; not registered"},
      {"a loop of slow instructions", "Vantor.avmaster",
       [](Code &c) {
         for (int i = 0; i < 32; ++i) c.Bytes({0xD9, 0xFE});  // fsin
         c.Bytes({0xE9}).U32(uint32_t(-(32 * 2 + 5)));
       },
       "s of processor time"},
      {"wsprintfA with a width of a billion, over and over", "Vantor.fuel-l",
       [](Code &c) {
         c.Bytes({0x68}).U32(0x00643939).Bytes({0x68}).U32(0x39393939).Bytes({0x68}).U32(0x39393925);  // "%999999999d"
         c.Bytes({0x89, 0xE7, 0x81, 0xEC}).U32(0x800).Bytes({0x89, 0xE6});  // edi: format, esi: 2 KB of buffer
         size_t loop = c.bytes.size();
         c.Bytes({0x6A, 0x07, 0x57, 0x56}).CallImport("wsprintfA").Bytes({0x83, 0xC4, 0x0C});
         c.Bytes({0xEB, uint8_t(-int(c.bytes.size() - loop + 2))});
       },
       // Each call's output is cut to 1024 characters, so the loop ends on
       // whichever budget it reaches first, and that depends on how fast
       // the machine formats (the slow fsin loop above is the time
       // budget's own case). Uncut, each call would format a billion.
       "without returning"},
      {"calls a sound device through a pointer it has released", "mox_fuelpump",
       [](Code &c) {
         c.MakeDevice();
         // IID_IDirectSound at [esi + 8]; QueryInterface gives a second pointer at [esi + 4].
         c.Store(8, 0x279AFA83).Store(12, 0x11CE4981).Store(16, 0x200021A5).Store(20, 0x60E50BAF);
         c.PushAddress(4).PushAddress(8).Method(0, 0);
         c.Method(4, kRelease).Method(4, kRelease).Method(0, kAddRef);
       },
       "Release on a DirectSound object the module has released"},
      {"sound buffers of 256 MB", "mox_fuelpump",
       [](Code &c) {
         c.MakeDevice();
         // A PCM format at [esi + 8], a description at [esi + 28].
         c.Store(8, 0x00010001).Store(12, 22050).Store(16, 22050).Store(20, 0x00080001).Store(24, 0);
         c.Store(28, 20).Store(32, 0).Store(36, 0x0FFFFFFF).Store(40, 0).Bytes({0x8D, 0x46, 8, 0x89, 0x46, 44});
         for (int i = 0; i < 2; ++i) c.Bytes({0x6A, 0x00}).PushAddress(4).PushAddress(28).Method(0, kCreateSoundBuffer);
       },
       "the emulated modules' sound buffers would hold more than 256 MB"},
      {"frees a block the host allocated", "mox_fuelpump",
       [](Code &c) {
         // Linkage -> header -> element list -> root element -> its image record, the host's.
         c.LoadWordAt(c.parts.linkage + 24).Bytes({0x8B, 0x40, 0x08, 0x8B, 0x00, 0x8B, 0x40, 0x3C, 0x50});
         c.CallImport("LocalFree");
       },
       "a block the host allocated, not the module"},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> bytes = ReadFile(Delivered(c.module));
    if (bytes.empty()) GTEST_SKIP() << "no delivered " << c.module;
    Pe32Layout layout;
    std::string error;
    ASSERT_TRUE(ReadPe32Layout(bytes, &layout, &error)) << error;
    Parts parts;
    ASSERT_TRUE(FindParts(bytes, layout, &parts)) << c.name;
    Code code(parts);
    c.write(code);
    code.Bytes({0x5B, 0xC3});  // pop ebx; ret (for code that returns)
    ASSERT_LE(code.bytes.size(), parts.roomEnd - parts.room) << c.name;
    std::copy(code.bytes.begin(), code.bytes.end(), bytes.begin() + long(parts.Offset(parts.room)));
    const uint32_t jump = parts.room - (parts.update + 5);
    const uint8_t jmp[] = {0xE9, uint8_t(jump), uint8_t(jump >> 8), uint8_t(jump >> 16), uint8_t(jump >> 24)};
    std::copy(std::begin(jmp), std::end(jmp), bytes.begin() + long(parts.Offset(parts.update)));
    DropFixups(bytes, parts, parts.room, parts.room + uint32_t(code.bytes.size()));
    DropFixups(bytes, parts, parts.update, parts.update + sizeof jmp);
    HostedGauge host;
    ASSERT_TRUE(host.Load(Write(bytes, std::string(c.module) + ".gau"))) << c.name;
    host.Start();
    host.Step(2);
    std::vector<std::string> violations = host.violations();
    EXPECT_TRUE(Said(violations, c.message)) << c.name << ": " << testing::PrintToString(violations);
    host.Unload();
  }
}

TEST_F(EmulatedModuleTest, AMouseListThatEndsAtItsFirstEntryIsReportedAndNotReadPast) {
  // The avionics master's one area: a child entry at 11, 35, 27 by 27.
  const uint32_t area[] = {2, 11, 35, 27, 27};
  auto it = std::search(file.begin(), file.end(), reinterpret_cast<const uint8_t *>(area),
                        reinterpret_cast<const uint8_t *>(area) + sizeof area);
  ASSERT_NE(it, file.end());
  std::vector<uint8_t> bytes = file;
  std::fill_n(bytes.begin() + (it - file.begin()) - 44, 4, 0);  // the parent before it becomes the end
  HostedGauge host;
  ASSERT_TRUE(host.Load(Write(bytes)));
  host.Start();
  host.Step();
  EXPECT_TRUE(Said(host.violations(), "mouse list: ends at its first entry"))
      << testing::PrintToString(host.violations());
}

/* A module whose resource section holds `bytes` bytes, filled by `fill`
 * through offsets from the resource root: the loader's bounds are met
 * before the image's. */
using Put = std::function<void(uint32_t offset, uint32_t value, int width)>;
std::vector<uint8_t> WithResources(uint32_t bytes, const std::function<void(const Put &)> &fill) {
  BuiltModule m;
  m.Put32(0x44 + 20 + 28, 0x10000000);  // an image base the loader takes
  const uint32_t rsrc = BuiltModule::kSectionTable + 4 * 40, root = BuiltModule::kResourceRoot;
  const uint32_t from = BuiltModule::At(root);
  m.Put32(rsrc + 8, bytes);
  m.Put32(rsrc + 16, bytes);
  m.Put32(0x44 + 20 + 56, root + ((bytes + 0xFFF) & ~0xFFFu));  // the image's size
  m.Put32(0x44 + 20 + 100 + 2 * 8, bytes);                      // the resource directory's
  m.bytes.resize(from + bytes);
  std::fill(m.bytes.begin() + from, m.bytes.end(), 0);
  fill([&](uint32_t offset, uint32_t value, int width) {
    if (width == 2)
      m.Put16(from + offset, uint16_t(value));
    else
      m.Put32(from + offset, value);
  });
  return m.bytes;
}

TEST(EmulatedModuleLoader, RefusesResourceTreesPastItsBounds) {
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    std::string message;
  } cases[] = {
      {"4097 resource types",
       WithResources(0x11000,
                     [](const Put &put) {
                       put(14, 4097, 2);  // id entries, each an empty directory
                       for (uint32_t i = 0; i < 4097; ++i) {
                         put(16 + 8 * i, 10 + i, 4);
                         put(20 + 8 * i, 0x80000000u | 0x10000, 4);
                       }
                     }),
       "more than 4096 entries"},
      {"two names of 40000 characters",
       WithResources(0x31000,
                     [](const Put &put) {
                       put(12, 2, 2);  // named entries
                       for (uint32_t i = 0; i < 2; ++i) {
                         uint32_t name = 0x100 + i * 0x14000;
                         put(16 + 8 * i, 0x80000000u | name, 4);
                         put(20 + 8 * i, 0x80000000u | 0x30000, 4);
                         put(name, 40000, 2);
                       }
                     }),
       "longer than 65536 characters together"},
  };
  for (const Case &c : cases) {
    Pe32Layout layout;
    std::string error;
    EXPECT_FALSE(ReadPe32Layout(c.file, &layout, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(EmulatedModuleTest, ReloadingASoundingModuleTakesNoMoreOfTheSharedHeap) {
  // The validator loads one module hundreds of times into the one machine:
  // each load must give back what the last one took, its DirectSound
  // objects included, or the heap fills and the module's own allocations
  // start to fail.
  std::string path = Delivered("mox_jetstarter");
  if (ReadFile(path).empty()) GTEST_SKIP() << "no delivered mox_jetstarter";
  std::string error;
  GuestMachine *machine = GuestMachine::Get(&error);
  ASSERT_NE(machine, nullptr) << error;
  // A block larger than any the module frees comes from the heap's top.
  const uint32_t kAboveAnyBlock = 4 << 20;
  std::vector<uint32_t> tops;
  for (int load = 0; load < 3; ++load) {
    HostedGauge host;
    ASSERT_TRUE(host.Load(path));
    host.Start();
    host.Step(2);
    host.Unload();
    uint32_t top = machine->Alloc(kAboveAnyBlock);
    ASSERT_NE(top, 0u) << "the heap is full after load " << load + 1;
    machine->Free(top);
    tops.push_back(top);
  }
  EXPECT_EQ(tops[1], tops[0]) << "the second load left blocks behind";
  EXPECT_EQ(tops[2], tops[0]) << "the third load left blocks behind";
}

}  // namespace

#endif
