/* pe_image.h - reads what a panel designer's loader cares about from a
 * 32-bit Windows module file: its kind, sections, exports, imports, subsystem
 * version, TLS and resources. Works on the file's bytes, on any platform, and
 * reads only the parts it looks at. What one file may cost is bounded (its
 * size, the bytes read, the entries and names visited): a file past a bound,
 * or a resource tree that loops, is an error, never a long walk. */
#ifndef GAUGE_HOST_PE_IMAGE_H
#define GAUGE_HOST_PE_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

/* The bounds. A gauge module is tens of KB, its sounds a few hundred:
 * these are far past any, and keep a hostile file to a few MB and a few
 * milliseconds. */
const uint64_t kPeMaxFileBytes = 8u << 20;
/* Headers, tables, names and resource data together; and never more than
 * twice the file's size, with 64 KB to spare. */
const uint64_t kPeMaxBytesRead = 4u << 20;
const uint32_t kPeMaxSections = 96;           // what the Windows loader itself accepts
const uint32_t kPeMaxResourceEntries = 4096;  // directory entries of all three levels together
const uint32_t kPeMaxNames = 4096;            // exported, imported and resource names together
const uint32_t kPeMaxImportDlls = 64;

struct PeImport {
  std::string dll;       // as written in the file, e.g. "USER32.dll"
  std::string function;  // the imported name, or "#N" for an ordinal
};

struct PeResource {
  uint32_t type = 0;     // numeric type (2 bitmap, 10 RCDATA, 16 version)
  std::string typeName;  // or a named type
  uint32_t id = 0;       // numeric id, 0 when named
  std::string name;      // the resource's name, upper case as stored
  std::vector<uint8_t> data;
};

struct PeSection {
  std::string name;
  uint32_t virtualAddress = 0, virtualSize = 0, rawOffset = 0, rawSize = 0;
  uint32_t characteristics = 0;

  bool IsCode() const { return (characteristics & 0x20000020u) != 0; }  // code, or executable
};

/* An exported name and where it points, with the first bytes there as the
 * file holds them (up to kExportBytes, fewer where the file ends). */
struct PeExport {
  std::string name;
  uint32_t rva = 0;
  std::vector<uint8_t> bytes;
};

struct PeImage {
  static constexpr size_t kExportBytes = 64;

  uint16_t machine = 0;
  uint16_t characteristics = 0;
  uint16_t optionalMagic = 0;  // 0x10B for PE32
  uint16_t subsystem = 0;
  uint16_t subsystemMajor = 0, subsystemMinor = 0;
  uint16_t osMajor = 0, osMinor = 0;
  uint32_t entryPoint = 0;
  uint32_t sizeOfImage = 0;
  uint64_t fileBytes = 0;
  bool hasTls = false;
  std::string exportName;            // the export directory's DLL name
  std::vector<std::string> exports;  // the exported names, in the file's order
  std::vector<PeExport> exportEntries;
  std::vector<PeImport> imports;
  std::vector<PeResource> resources;
  std::vector<PeSection> sections;
  /* Pointers of the export, import and resource tables that lead outside the
   * image or the file, one line each: a loader would read garbage there. */
  std::vector<std::string> defects;
  uint32_t codeAndDataBytes = 0;  // raw size of every section but resources and relocations

  bool IsDll() const { return (characteristics & 0x2000) != 0; }
  const PeResource *Find(uint32_t type, uint32_t id) const;
  const PeResource *Find(uint32_t type, const std::string &name) const;
  /* The section an address lies in, or null. */
  const PeSection *SectionOf(uint32_t rva) const;
};

bool ReadPeImage(const std::vector<uint8_t> &file, PeImage *out, std::string *error);
/* Reads the file in pieces, never whole; a file larger than kPeMaxFileBytes
 * is refused before anything else is read. */
bool ReadPeFile(const std::string &path, PeImage *out, std::string *error);

#endif
