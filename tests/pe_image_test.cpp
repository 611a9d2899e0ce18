// The one module file reader, as its two callers use it: the validator
// collects every defect of a broken file and reads on, the emulator's loader
// refuses the file at its first, with the same words. A small module written
// from scratch, broken one part at a time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pe_builder.h"
#include "pe_image.h"

namespace {

const uint32_t kRoot = BuiltModule::kResourceRoot;

std::string Joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &line : lines) all += line + "\n";
  return all;
}

TEST(PeImage, ADefectIsOneLineToTheValidatorAndTheLoadersReasonToRefuse) {
  struct Case {
    const char *name;  // what one of the two callers would miss if the case failed
    std::function<void(BuiltModule &)> breakIt;
    const char *message;
  } cases[] = {
      {"resource data past the file", [](BuiltModule &m) { m.PutRva32(kRoot + 0x48 + 4, 0x10000000u); },
       "resource 10/1: its 268435456 bytes at 0x5060 are not in the file"},
      {"import name past the image", [](BuiltModule &m) { m.PutRva32(BuiltModule::kThunks, 0x7FFFFFF0u); },
       "import 1 from KERNEL32.dll points at 0x7FFFFFF0, outside the image"},
      {"import address word past the image",
       [](BuiltModule &m) { m.PutRva32(BuiltModule::kImportDir + 16, BuiltModule::kImageBytes - 2); },
       "import 1 from KERNEL32.dll has its address word at 0x5FFE, outside the image"},
      {"export name without its end",
       [](BuiltModule &m) {
         for (uint32_t i = 0; i < 0x200; ++i) m.bytes[BuiltModule::At(BuiltModule::kExportDir + 0x200) + i] = 'A';
         m.PutRva32(BuiltModule::kExportNames, BuiltModule::kExportDir + 0x200);
       },
       "exported name 1 is longer than 255 characters"},
      {"resource data where its language directory belongs",
       [](BuiltModule &m) { m.PutRva32(kRoot + 0x18 + 20, 0x48); }, "resource 10/1 is data where a directory belongs"},
      {"resource directory where its data belongs",
       [](BuiltModule &m) { m.PutRva32(kRoot + 0x30 + 20, 0x80000000u | 0x60); },
       "resource 10/1 is a directory where its data belongs"},
  };
  for (const Case &c : cases) {
    BuiltModule m;
    c.breakIt(m);
    PeImage image;
    std::string error;
    ASSERT_TRUE(ReadPeImage(m.bytes, &image, &error, PeDefects::kCollect)) << c.name << ": " << error;
    EXPECT_NE(Joined(image.defects).find(c.message), std::string::npos) << c.name << ": " << Joined(image.defects);
    EXPECT_FALSE(ReadPeImage(m.bytes, &image, &error, PeDefects::kRefuse)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST(PeImage, FiftyWildPointersAreSixteenLinesAndACount) {
  // 50 resources, all naming one data entry whose bytes are not in the file.
  BuiltModule m;
  m.PutResourcesSharingOneEntry(50, 0x7000, 4);
  PeImage image;
  std::string error;
  ASSERT_TRUE(ReadPeImage(m.bytes, &image, &error)) << error;
  ASSERT_EQ(image.defects.size(), kPeDefectsListed + 1) << Joined(image.defects);
  EXPECT_EQ(image.defects.back(), "and 34 more pointers of the same kind");
}

TEST(PeImage, EveryLanguageOfAResourceIsReadInTheTreesOrder) {
  // The fixture's one resource gets a second language, with data of its
  // own: the loader's default is the first, the validator checks both.
  BuiltModule m;
  const uint32_t langs = kRoot + 0x100, entry = kRoot + 0x140;
  m.PutRva32(kRoot + 0x18 + 20, 0x80000000u | (langs - kRoot));
  m.PutRva32(langs + 14, 2);
  m.PutRva32(langs + 16, 0x409);
  m.PutRva32(langs + 20, 0x48);
  m.PutRva32(langs + 24, 0x407);
  m.PutRva32(langs + 28, entry - kRoot);
  m.PutRva32(entry, entry + 0x20);
  m.PutRva32(entry + 4, 4);
  m.PutString(entry + 0x20, "WAVE");
  PeImage image;
  std::string error;
  ASSERT_TRUE(ReadPeImage(m.bytes, &image, &error, PeDefects::kRefuse)) << error;
  ASSERT_EQ(image.resources.size(), 2u);
  EXPECT_EQ(image.resources[0].language, 0x409u);
  EXPECT_EQ(std::string(image.resources[0].data.begin(), image.resources[0].data.end()), "RIFF");
  EXPECT_EQ(image.resources[1].language, 0x407u);
  EXPECT_EQ(std::string(image.resources[1].data.begin(), image.resources[1].data.end()), "WAVE");
  EXPECT_EQ(image.Find(10, 1), &image.resources[0]);
}

}  // namespace
