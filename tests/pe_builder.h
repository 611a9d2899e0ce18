/* pe_builder.h - writes a small gauge module file from scratch, for tests
 * that break one part of it at a time: a PE32 DLL for i386 with a code
 * section, the two exported records in a data section, an export and an
 * import directory, and one RCDATA resource. Every section is 0x800 bytes,
 * at image address 0x1000 * n and file offset 0x800 * n. */
#ifndef GAUGE_TESTS_PE_BUILDER_H
#define GAUGE_TESTS_PE_BUILDER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct BuiltModule {
  static const uint32_t kSectionBytes = 0x800;
  // Image addresses of the parts tests break.
  static const uint32_t kCode = 0x1000;
  static const uint32_t kLinkage = 0x2000, kImportTable = 0x2020;
  static const uint32_t kExportDir = 0x3000, kExportFunctions = 0x3040, kExportNames = 0x3050;
  static const uint32_t kImportDir = 0x4000, kThunks = 0x4100;
  static const uint32_t kResourceRoot = 0x5000;
  static const uint32_t kImageBytes = 0x6000;
  static const uint32_t kSectionTable = 0x40 + 4 + 20 + 224;

  std::vector<uint8_t> bytes;

  explicit BuiltModule(const std::string &fileName = "fixture.gau") : bytes(6 * kSectionBytes, 0) {
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(0x3C, 0x40);
    Put32(0x40, 0x00004550);
    const uint32_t coff = 0x44, opt = coff + 20;
    Put16(coff, 0x14C);
    Put16(coff + 2, 5);
    Put16(coff + 16, 224);
    Put16(coff + 18, 0x2102);  // DLL, 32-bit, executable
    Put16(opt, 0x10B);
    Put32(opt + 32, 0x1000);  // section alignment
    Put32(opt + 36, 0x200);   // file alignment
    Put16(opt + 40, 4);
    Put16(opt + 48, 4);
    Put32(opt + 56, kImageBytes);
    Put32(opt + 60, kSectionBytes);
    Put16(opt + 68, 2);
    Put32(opt + 92, 16);
    Put32(opt + 96 + 0 * 8, kExportDir);
    Put32(opt + 100 + 0 * 8, 0x100);
    Put32(opt + 96 + 1 * 8, kImportDir);
    Put32(opt + 100 + 1 * 8, 40);
    Put32(opt + 96 + 2 * 8, kResourceRoot);
    Put32(opt + 100 + 2 * 8, 0x100);
    const char *names[] = {".text", ".data", ".edata", ".idata", ".rsrc"};
    const uint32_t kinds[] = {0x60000020, 0xC0000040, 0x40000040, 0xC0000040, 0x40000040};
    for (uint32_t i = 0; i < 5; ++i) {
      uint32_t s = kSectionTable + i * 40;
      std::memcpy(&bytes[s], names[i], std::strlen(names[i]));
      Put32(s + 8, kSectionBytes);
      Put32(s + 12, 0x1000 * (i + 1));
      Put32(s + 16, kSectionBytes);
      Put32(s + 20, kSectionBytes * (i + 1));
      Put32(s + 36, kinds[i]);
    }
    bytes[At(kCode)] = 0xC3;

    PutRva32(kLinkage, 0x13);
    PutRva32(kImportTable, 0x0F);

    PutRva32(kExportDir + 12, kExportDir + 0x100);
    PutString(kExportDir + 0x100, fileName);
    PutRva32(kExportDir + 16, 1);
    PutRva32(kExportDir + 20, 2);
    PutRva32(kExportDir + 24, 2);
    PutRva32(kExportDir + 28, kExportFunctions);
    PutRva32(kExportDir + 32, kExportNames);
    PutRva32(kExportDir + 36, kExportDir + 0x60);
    PutRva32(kExportFunctions, kImportTable);
    PutRva32(kExportFunctions + 4, kLinkage);
    PutRva32(kExportNames, kExportDir + 0x80);
    PutRva32(kExportNames + 4, kExportDir + 0x90);
    Put16(At(kExportDir + 0x60), 0);
    Put16(At(kExportDir + 0x62), 1);
    PutString(kExportDir + 0x80, "ImportTable");
    PutString(kExportDir + 0x90, "Linkage");

    PutRva32(kImportDir, kThunks);
    PutRva32(kImportDir + 12, kImportDir + 0x80);
    PutRva32(kImportDir + 16, kThunks);
    PutString(kImportDir + 0x80, "KERNEL32.dll");
    PutRva32(kThunks, kImportDir + 0x90);
    PutString(kImportDir + 0x92, "LocalAlloc");

    // Type 10 (RCDATA), id 1, language 0: four bytes of data.
    const uint32_t r = kResourceRoot;
    PutRva32(r + 12, 1 << 16);  // one id entry
    PutRva32(r + 16, 10);
    PutRva32(r + 20, 0x80000000u | 0x18);
    PutRva32(r + 0x18 + 12, 1 << 16);
    PutRva32(r + 0x18 + 16, 1);
    PutRva32(r + 0x18 + 20, 0x80000000u | 0x30);
    PutRva32(r + 0x30 + 12, 1 << 16);
    PutRva32(r + 0x30 + 16, 0);
    PutRva32(r + 0x30 + 20, 0x48);
    PutRva32(r + 0x48, r + 0x60);
    PutRva32(r + 0x48 + 4, 4);
    PutString(r + 0x60, "RIFF");
  }

  /* Turns the resource type into `count` resources, each in a language
   * directory of its own, all naming one data entry of `size` bytes at
   * image address `rva`. */
  void PutResourcesSharingOneEntry(uint32_t count, uint32_t rva, uint32_t size) {
    const uint32_t names = kResourceRoot + 0x18, langs = kResourceRoot + 0x1E0, data = kResourceRoot + 0x690;
    PutRva32(names + 12, count << 16);
    for (uint32_t i = 0; i < count; ++i) {
      PutRva32(names + 16 + i * 8, i + 1);
      PutRva32(names + 20 + i * 8, 0x80000000u | (langs + i * 24 - kResourceRoot));
      PutRva32(langs + i * 24 + 12, 1 << 16);
      PutRva32(langs + i * 24 + 20, data - kResourceRoot);
    }
    PutRva32(data, rva);
    PutRva32(data + 4, size);
  }

  /* File offset of an image address. */
  static uint32_t At(uint32_t rva) { return rva / 0x1000 * kSectionBytes + rva % 0x1000; }

  void Put16(uint32_t offset, uint16_t v) {
    bytes[offset] = static_cast<uint8_t>(v);
    bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void PutRva32(uint32_t rva, uint32_t v) { Put32(At(rva), v); }
  void PutString(uint32_t rva, const std::string &s) { std::memcpy(&bytes[At(rva)], s.c_str(), s.size() + 1); }
};

#endif
