/* pe32_layout.h - what it takes to lay a 32-bit Windows module file out in
 * memory as the Windows loader would: its preferred base and size, its
 * sections with their protections, the fix-ups a move needs, the functions
 * it imports, the names it exports and its resource tree.
 *
 * The file is read by the one module file reader (pe_image.h), refusing at
 * its first defect, within its bounds; this adds what laying the image out
 * needs of it: a base and a size a 32-bit process can hold, whole pages, and
 * sections in order inside the image. Anything else is refused with a
 * message naming the field, never followed. */
#ifndef GAUGE_HOST_EMU_PE32_LAYOUT_H
#define GAUGE_HOST_EMU_PE32_LAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "pe_bounds.h"

const uint32_t kPe32MaxImage = kPeMaxImageBytes;

struct Pe32Section {
  uint32_t rva = 0, size = 0;  // in the image, size rounded up to a page
  uint32_t fileOffset = 0, fileSize = 0;
  bool read = false, write = false, execute = false;
};

struct Pe32Import {
  std::string dll;       // as written, e.g. "USER32.dll"
  std::string function;  // or "#N" for an ordinal
  uint32_t slotRva = 0;  // the import address table word the loader fills
};

struct Pe32Export {
  std::string name;
  uint32_t rva = 0;
};

/* One resource leaf: a numeric type or name (name empty when numeric), in
 * the tree's order, so that a name's first language comes first, as the
 * Windows loader's default. */
struct Pe32Resource {
  uint32_t typeId = 0, nameId = 0;
  std::string typeName, name;  // as stored (upper case), when named
  uint32_t language = 0;
  uint32_t dataRva = 0, size = 0;
  uint32_t entryRva = 0;  // the data entry record itself: what a handle to it is
};

struct Pe32Layout {
  uint32_t preferredBase = 0;
  uint32_t imageSize = 0;   // rounded up to a page
  uint32_t headerSize = 0;  // the headers' bytes, mapped read-only at the base
  std::vector<Pe32Section> sections;
  std::vector<uint32_t> fixups;  // RVAs of 32-bit words that hold an address
  std::vector<Pe32Import> imports;
  std::vector<Pe32Export> exports;
  std::vector<Pe32Resource> resources;
};

/* Reads `file` into `out`. False, with the reason in `error`, for anything
 * but a well-formed 32-bit i386 DLL image. */
bool ReadPe32Layout(const std::vector<uint8_t> &file, Pe32Layout *out, std::string *error);

/* Writes the image for `base` into `memory` (layout.imageSize bytes, zeroed
 * by the caller): headers, sections, then the fix-ups moved by base minus
 * the preferred base. */
void LayOutPe32(const std::vector<uint8_t> &file, const Pe32Layout &layout, uint32_t base, uint8_t *memory);

#endif
