// Module files a designer may be handed: a small module written from scratch,
// then broken one part at a time. The module file check must name what is
// wrong, quickly and without walking more of the file than it holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "module_file_rules.h"
#include "pe_builder.h"
#include "temp_folder.h"

namespace {

// Each case changes a freshly built, valid module in one place. The case then passes if any
// reported problem contains the problem text.
struct HostileCase {
  const char *name;  // what the check would miss if the case failed
  std::function<void(BuiltModule &)> breakIt;
  const char *problem;  // part of one of the problems reported
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.name; }

// Ends every line with a newline. No problems give an empty string, in which no expected problem
// text can be found.
std::string Joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &line : lines) all += line + "\n";
  return all;
}

// The unbroken module must produce no problems at all, so whatever a hostile case reports comes
// from its one change.
TEST(ModuleFileRules, TheModuleBuiltForTheseTestsKeepsEveryRule) {
  BuiltModule m;
  EXPECT_EQ(CheckModuleBytes(m.bytes, "fixture.gau"), std::vector<std::string>());
}

class HostileModuleFile : public ::testing::TestWithParam<HostileCase> {};

// BuiltModule is rebuilt for every case, so no earlier case's change carries into this one.
TEST_P(HostileModuleFile, FailsTheModuleFileCheck) {
  BuiltModule m;
  GetParam().breakIt(m);
  std::vector<std::string> problems = CheckModuleBytes(m.bytes, "fixture.gau");
  EXPECT_NE(Joined(problems).find(GetParam().problem), std::string::npos) << Joined(problems);
}

const uint32_t kRoot = BuiltModule::kResourceRoot;

INSTANTIATE_TEST_SUITE_P(
    Broken, HostileModuleFile,
    ::testing::Values(
        HostileCase{"ResourceTreeThatPointsBackAtItselfIsWalkedForever",
                    [](BuiltModule &m) { m.PutRva32(kRoot + 0x18 + 20, 0x80000000u); }, "its resource tree loops"},
        HostileCase{"ResourceDirectoryClaimingEveryEntryIsBelieved",
                    [](BuiltModule &m) { m.PutRva32(kRoot + 12, 0xFFFFFFFFu); }, "more than 4096 entries"},
        HostileCase{"ImportsFromEndlesslyManyDllsAreAllRead",
                    [](BuiltModule &m) {
                      // 70 descriptors after the tables, each naming KERNEL32's imports again.
                      const uint32_t table = BuiltModule::kImportDir + 0x200;
                      m.Put32(0x44 + 20 + 96 + 8, table);
                      // Each pass writes one 20-byte import descriptor at +0, +12 and +16. All 70
                      // reuse the same thunks and name, which is past the 64 DLLs the expected
                      // message allows.
                      for (uint32_t i = 0; i < 70; ++i) {
                        m.PutRva32(table + i * 20, BuiltModule::kThunks);
                        m.PutRva32(table + i * 20 + 12, BuiltModule::kImportDir + 0x80);
                        m.PutRva32(table + i * 20 + 16, BuiltModule::kThunks);
                      }
                    },
                    "more than 64 DLLs"},
        HostileCase{"ExportAddressesPastTheImageAreTrusted",
                    [](BuiltModule &m) {
                      // Both export addresses point past the image. The check must name the first,
                      // Linkage, and the bad address itself.
                      m.PutRva32(BuiltModule::kExportFunctions, 0xFFFFFFF0u);
                      m.PutRva32(BuiltModule::kExportFunctions + 4, 0xFFFFFFF0u);
                    },
                    "export Linkage points at 0xFFFFFFF0, outside the image"},
        HostileCase{"SwappedExportNamesPass",
                    [](BuiltModule &m) {
                      // Swapping the two exports makes Linkage's record start with other data. The
                      // check spots this by the record's first value, not by the names.
                      m.PutRva32(BuiltModule::kExportFunctions, BuiltModule::kLinkage);
                      m.PutRva32(BuiltModule::kExportFunctions + 4, BuiltModule::kImportTable);
                    },
                    "export Linkage starts with 0xF, not the module id 0x13 (are the export names swapped?)"},
        HostileCase{"ExportIntoTheCodeIsTakenForARecord",
                    [](BuiltModule &m) { m.PutRva32(BuiltModule::kExportFunctions + 4, BuiltModule::kCode); },
                    "export Linkage at 0x1000 is not in a data section"},
        HostileCase{"RecordCutShortByItsSectionEndIsTakenWhole",
                    [](BuiltModule &m) {
                      // Points Linkage 8 bytes before its section ends, so only 8 of its 32-byte
                      // record lie in the file.
                      m.PutRva32(BuiltModule::kExportFunctions + 4,
                                 BuiltModule::kLinkage + BuiltModule::kSectionBytes - 8);
                    },
                    "export Linkage has 8 bytes of data in the file; the record is 32"},
        HostileCase{"ModuleCutToHalfItsLengthPasses", [](BuiltModule &m) { m.bytes.resize(m.bytes.size() / 2); },
                    "lies past the end of the file"},
        HostileCase{"ImportNamePastTheImageIsTrusted",
                    [](BuiltModule &m) { m.PutRva32(BuiltModule::kThunks, 0x7FFFFFF0u); },
                    "import 1 from KERNEL32.dll points at 0x7FFFFFF0, outside the image"},
        HostileCase{"ResourcesThatAllShareTheSameBytesAreReadOverAndOver",
                    [](BuiltModule &m) {
                      // 50 resources, all naming the one 2 KB code section as their data.
                      m.PutResourcesSharingOneEntry(50, BuiltModule::kCode, BuiltModule::kSectionBytes);
                    },
                    "over and over the same parts"},
        HostileCase{"ResourceDataPastTheFileIsIgnored",
                    [](BuiltModule &m) { m.PutRva32(kRoot + 0x48 + 4, 0x10000000u); },
                    "resource 10/1: its 268435456 bytes at 0x5060 are not in the file"},
        HostileCase{"EntryPointOutsideTheImageLoads", [](BuiltModule &m) { m.Put32(0x44 + 20 + 16, 0x00100000u); },
                    "entry point 0x100000 lies outside the image of 24576 bytes: Windows cannot load it"},
        HostileCase{"SectionCountPastTheLoadersIsWalked", [](BuiltModule &m) { m.Put16(0x44 + 2, 0xFFFF); },
                    "65535 sections, more than Windows loads"}),
    [](const auto &info) { return std::string(info.param.name); });

// A file with a valid header and a gigabyte behind it (a sparse file, so the
// test writes almost nothing): refused by its size, not read to the end.
TEST(ModuleFileRules, AFileFarLargerThanAnyModuleIsRefusedWithoutReadingIt) {
  // The check must refuse by size alone; the single problem expected rules out any report from
  // parsing the bytes behind the header.
  TempFolder folder;
  std::string path = folder.Path("huge_module.gau");
  {
    BuiltModule m("huge_module.gau");
    std::ofstream out(path, std::ios::binary);
    // The scope ends here so the stream is flushed and closed before the file is resized.
    out.write(reinterpret_cast<const char *>(m.bytes.data()), static_cast<std::streamsize>(m.bytes.size()));
  }
  std::error_code ec;
  // Growing the file to 2^30 bytes gives the 1024 MB named in the expected message. Where the
  // filesystem cannot grow it, the test is skipped instead of failed.
  std::filesystem::resize_file(path, 1ull << 30, ec);
  if (ec) {
    GTEST_SKIP() << "cannot make a sparse file here: " << ec.message();
  }
  std::vector<std::string> problems = CheckModuleFile(path);
  // Exactly one problem is expected: the size refusal alone.
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_NE(problems[0].find("the file is 1024 MB, far larger than any module"), std::string::npos) << problems[0];
}

}  // namespace
