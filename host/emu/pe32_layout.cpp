/* pe32_layout.cpp - checks that a module file read by the module file
 * reader can be laid out in a 32-bit process, then lays it out: headers,
 * sections at their image addresses, and the fix-ups a move needs. */
#include "pe32_layout.h"

#include <cstdio>
#include <cstring>

#include "pe_image.h"

namespace {

const uint32_t kPage = 0x1000;
/* Image bases are whole allocation units, which Windows makes 64 KB. */
const uint32_t kBaseUnit = 0x10000;
/* Above this a 32-bit process's memory is the system's. */
const uint64_t kUserMemoryEnd = 0x7FFF0000ull;
const uint16_t kI386 = 0x14C;

uint32_t PageUp(uint64_t n) { return static_cast<uint32_t>((n + kPage - 1) & ~uint64_t(kPage - 1)); }

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

bool Fail(std::string *error, const std::string &why) {
  *error = why;
  return false;
}

/* The sections in the image's order, each on whole pages after the one
 * before, inside the image, with their bytes in the file. */
bool LaySections(const PeImage &pe, Pe32Layout *out, std::string *error) {
  if (pe.sections.empty()) return Fail(error, "0 sections");
  uint32_t next = PageUp(out->headerSize);
  for (const PeSection &s : pe.sections) {
    Pe32Section sec;
    sec.rva = s.virtualAddress;
    sec.fileOffset = s.rawOffset;
    // The file holds the smaller of the two; the rest of the section is zeros.
    sec.fileSize = s.rawSize < s.virtualSize || s.virtualSize == 0 ? s.rawSize : s.virtualSize;
    sec.size = PageUp(s.virtualSize ? s.virtualSize : s.rawSize);
    sec.read = s.IsReadable();
    sec.write = s.IsWritable();
    sec.execute = s.IsExecutable();
    if (sec.rva % kPage || sec.rva < next)
      return Fail(error, "section " + s.name + " at " + Hex(sec.rva) + " overlaps the one before or is not on a page");
    if (uint64_t(sec.rva) + sec.size > out->imageSize)
      return Fail(error, "section " + s.name + " runs past the image's end");
    if (sec.fileSize > sec.size || uint64_t(sec.fileOffset) + sec.fileSize > pe.fileBytes)
      return Fail(error, "section " + s.name + "'s bytes lie outside the file");
    next = sec.rva + sec.size;
    out->sections.push_back(sec);
  }
  return true;
}

}  // namespace

bool ReadPe32Layout(const std::vector<uint8_t> &file, Pe32Layout *out, std::string *error) {
  *out = Pe32Layout();
  PeImage pe;
  // A module for another processor is said to be one first, whatever else
  // is wrong with its file.
  const bool read = ReadPeImage(file, &pe, error, PeDefects::kRefuse);
  if (pe.hasPeHeader && pe.machine != kI386)
    return Fail(error, "not a module for the i386 (machine " + Hex(pe.machine) + ")");
  if (!read) return false;
  if (!pe.IsDll()) return Fail(error, "not a DLL");
  out->preferredBase = pe.imageBase;
  out->headerSize = pe.sizeOfHeaders;
  if (out->preferredBase % kBaseUnit || out->preferredBase == 0)
    return Fail(error, "image base " + Hex(out->preferredBase) + " is not a multiple of 64 KB");
  if (pe.sectionAlignment < kPage || pe.sectionAlignment % kPage)
    return Fail(error, "section alignment " + Hex(pe.sectionAlignment) + " is not whole pages");
  if (pe.sizeOfImage == 0 || pe.sizeOfImage > kPeMaxImageBytes)
    return Fail(
        error, "image size " + Hex(pe.sizeOfImage) + " is 0 or past " + std::to_string(kPeMaxImageBytes >> 20) + " MB");
  if (uint64_t(out->preferredBase) + pe.sizeOfImage > kUserMemoryEnd)
    return Fail(error, "image at " + Hex(out->preferredBase) + " runs into the system's half of memory");
  out->imageSize = PageUp(pe.sizeOfImage);
  if (out->headerSize == 0 || out->headerSize > out->imageSize || out->headerSize > file.size())
    return Fail(error, "header size " + Hex(out->headerSize) + " is outside the file or image");
  if (!LaySections(pe, out, error)) return false;

  for (const PeImport &i : pe.imports) out->imports.push_back(Pe32Import{i.dll, i.function, i.slotRva});
  for (const PeExport &e : pe.exportEntries) out->exports.push_back(Pe32Export{e.name, e.rva});
  for (const PeResource &r : pe.resources) {
    Pe32Resource res;
    res.typeId = r.type;
    res.nameId = r.id;
    res.typeName = r.typeName;
    res.name = r.name;
    res.language = r.language;
    res.dataRva = r.dataRva;
    res.size = static_cast<uint32_t>(r.data.size());
    res.entryRva = r.entryRva;
    out->resources.push_back(res);
  }
  out->fixups = pe.fixups;
  return true;
}

void LayOutPe32(const std::vector<uint8_t> &file, const Pe32Layout &layout, uint32_t base, uint8_t *memory) {
  std::memcpy(memory, file.data(), layout.headerSize);
  for (const Pe32Section &s : layout.sections) std::memcpy(memory + s.rva, file.data() + s.fileOffset, s.fileSize);
  uint32_t delta = base - layout.preferredBase;
  if (!delta) return;
  for (uint32_t at : layout.fixups) {
    uint32_t v;
    std::memcpy(&v, memory + at, 4);
    v += delta;
    std::memcpy(memory + at, &v, 4);
  }
}
