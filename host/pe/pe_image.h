/* pe_image.h - the one reader of 32-bit Windows module files: headers,
 * sections, exports, imports, resources (every language) and fix-ups, read
 * from the file's bytes on any platform, piece by piece, within the bounds
 * of pe_bounds.h.
 *
 * Two callers want two things of a broken file. The validator wants every
 * problem (kCollect): a table that points outside the file becomes one line
 * of `defects` and the reading goes on. The emulator's loader wants none
 * (kRefuse): the first defect is the error and the file is refused. In both,
 * a file past a bound, or a resource tree that loops, is an error at once,
 * never a long walk. Addresses are checked against the file and the image's
 * stated size before they are followed. */
#ifndef GAUGE_HOST_PE_IMAGE_H
#define GAUGE_HOST_PE_IMAGE_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "pe_bounds.h"

struct PeImport {
  std::string dll;       // as written in the file, e.g. "USER32.dll"
  std::string function;  // the imported name, or "#N" for an ordinal
  uint32_t slotRva = 0;  // the import address table word the loader fills
};

/* One resource leaf. A type or name is numeric or named: the number is 0
 * when named, the name empty when numeric. */
struct PeResource {
  uint32_t type = 0;     // numeric type (2 bitmap, 10 RCDATA, 16 version)
  std::string typeName;  // or a named type, upper case as stored
  uint32_t id = 0;       // numeric id
  std::string name;      // or the resource's name, upper case as stored
  uint32_t language = 0;
  uint32_t entryRva = 0;  // the data entry record itself: what a handle to it is
  uint32_t dataRva = 0;
  std::vector<uint8_t> data;
};

struct PeSection {
  std::string name;
  uint32_t virtualAddress = 0, virtualSize = 0, rawOffset = 0, rawSize = 0;
  uint32_t characteristics = 0;

  bool IsCode() const { return (characteristics & 0x20000020u) != 0; }  // code, or executable
  bool IsReadable() const { return (characteristics & 0x40000000u) != 0; }
  bool IsWritable() const { return (characteristics & 0x80000000u) != 0; }
  bool IsExecutable() const { return (characteristics & 0x20000000u) != 0; }
};

/* An exported name and where it points, with the first bytes there as the
 * file holds them (up to kExportBytes, fewer where the section ends). */
struct PeExport {
  std::string name;
  uint32_t rva = 0;
  std::vector<uint8_t> bytes;
};

struct PeImage {
  static constexpr size_t kExportBytes = 64;

  /* The PE signature was found where the MZ header points: `machine` and
   * `characteristics` are read, even when a later part fails the file. */
  bool hasPeHeader = false;
  uint16_t machine = 0;
  uint16_t characteristics = 0;
  uint16_t optionalMagic = 0;  // 0x10B for PE32
  uint16_t subsystem = 0;
  uint16_t subsystemMajor = 0, subsystemMinor = 0;
  uint16_t osMajor = 0, osMinor = 0;
  uint32_t entryPoint = 0;
  uint32_t imageBase = 0;  // where the module would rather be loaded
  uint32_t sectionAlignment = 0;
  uint32_t sizeOfImage = 0;  // as stated, not rounded
  uint32_t sizeOfHeaders = 0;
  uint64_t fileBytes = 0;
  bool hasTls = false;
  std::string exportName;            // the export directory's DLL name
  std::vector<std::string> exports;  // the exported names, in the file's order
  std::vector<PeExport> exportEntries;
  std::vector<PeImport> imports;
  std::vector<PeResource> resources;  // in the tree's order: a name's languages together
  std::vector<PeSection> sections;
  std::vector<uint32_t> fixups;  // image addresses of 32-bit words that hold an address
  /* Pointers of the tables that lead outside the image or the file, one
   * line each: a loader would read garbage there. At most
   * kPeDefectsListed, then one line with how many more. */
  std::vector<std::string> defects;
  uint32_t codeAndDataBytes = 0;  // raw size of every section but resources and relocations

  bool IsDll() const { return (characteristics & 0x2000) != 0; }
  const PeResource *Find(uint32_t type, uint32_t id) const;
  const PeResource *Find(uint32_t type, const std::string &name) const;
  /* The section an address lies in, or null. */
  const PeSection *SectionOf(uint32_t rva) const;
};

enum class PeDefects {
  kCollect,  // list each in `defects` and read on
  kRefuse,   // the first is the error
};

/* False, with the reason in `error`, for a file that is not a PE32 module,
 * is past a bound, or (with kRefuse) has any defect; `out` then holds what
 * was read before. */
bool ReadPeImage(const std::vector<uint8_t> &file, PeImage *out, std::string *error,
                 PeDefects defects = PeDefects::kCollect);
/* The same from an open stream of `size` bytes, read in pieces, never
 * whole; a stream larger than kPeMaxFileBytes is refused before anything
 * else is read. */
bool ReadPeStream(std::istream &in, uint64_t size, PeImage *out, std::string *error,
                  PeDefects defects = PeDefects::kCollect);

#endif
