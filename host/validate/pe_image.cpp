/* pe_image.cpp - reads a module file's headers, exports, imports and resources, bounds-checked. */
#include "pe_image.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace {

struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
  std::string name;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t> &file) : file_(file) {}

  bool Has(uint64_t offset, uint64_t bytes) const { return offset + bytes <= file_.size(); }
  uint16_t U16(uint64_t o) const { return Has(o, 2) ? static_cast<uint16_t>(file_[o] | file_[o + 1] << 8) : 0; }
  uint32_t U32(uint64_t o) const {
    return Has(o, 4) ? file_[o] | file_[o + 1] << 8 | file_[o + 2] << 16 | static_cast<uint32_t>(file_[o + 3]) << 24
                     : 0;
  }

  /* File offset of a relative virtual address, or -1 outside every section. */
  int64_t Offset(uint32_t rva) const {
    for (const Section &s : sections)
      if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.rawSize, s.virtualSize)) {
        uint64_t off = static_cast<uint64_t>(s.rawOffset) + (rva - s.virtualAddress);
        return off < file_.size() ? static_cast<int64_t>(off) : -1;
      }
    return -1;
  }

  std::string String(uint32_t rva) const {
    int64_t off = Offset(rva);
    std::string out;
    if (off < 0) return out;
    for (uint64_t i = off; i < file_.size() && file_[i] && out.size() < 256; ++i) out += static_cast<char>(file_[i]);
    return out;
  }

  const std::vector<uint8_t> &file_;
  std::vector<Section> sections;
};

// Walks the resource tree's three levels (type, name, language) from the root at RVA `base`.
// Offsets stored inside the tree count from that root, not from the image.
void ReadResources(const Reader &r, uint32_t base, PeImage *out) {
  int64_t root = r.Offset(base);
  if (root < 0) return;
  auto entries = [&](int64_t dir, auto &&visit) {
    // A directory has a 16-byte header whose last two words count its named and numeric entries.
    // The 8-byte entries follow it, and at most 4096 of them are read per directory.
    uint32_t count = r.U16(dir + 12) + r.U16(dir + 14);
    for (uint32_t i = 0; i < count && i < 4096; ++i) {
      int64_t e = dir + 16 + i * 8;
      if (!r.Has(e, 8)) return;
      visit(r.U32(e), r.U32(e + 4));
    }
  };
  auto nameOf = [&](uint32_t nameField) {
    std::string s;
    // A name field, with its high bit cleared, points to a length-prefixed string of 16-bit units.
    // Each unit is cut to its low byte, and at most 256 units are kept.
    int64_t off = root + (nameField & 0x7FFFFFFF);
    uint16_t length = r.U16(off);
    for (uint16_t i = 0; i < length && i < 256; ++i) s += static_cast<char>(r.U16(off + 2 + i * 2));
    return s;
  };
  entries(root, [&](uint32_t typeField, uint32_t typeChild) {
    // A set high bit marks a subdirectory. At the type and name levels, an entry that leads
    // straight to data is skipped.
    if (!(typeChild & 0x80000000u)) return;
    entries(root + (typeChild & 0x7FFFFFFF), [&](uint32_t nameField, uint32_t nameChild) {
      if (!(nameChild & 0x80000000u)) return;
      entries(root + (nameChild & 0x7FFFFFFF), [&](uint32_t, uint32_t dataEntry) {
        // At the language level only data entries count, and the language itself is not kept.
        if (dataEntry & 0x80000000u) return;
        int64_t d = root + dataEntry;
        // A data entry holds the data's RVA and size. Data that lies outside the file leaves
        // `res.data` empty, but the resource is still listed.
        uint32_t rva = r.U32(d), size = r.U32(d + 4);
        int64_t at = r.Offset(rva);
        PeResource res;
        if (typeField & 0x80000000u) res.typeName = nameOf(typeField); else res.type = typeField;
        if (nameField & 0x80000000u) res.name = nameOf(nameField); else res.id = nameField;
        if (at >= 0 && r.Has(at, size)) res.data.assign(r.file_.begin() + at, r.file_.begin() + at + size);
        out->resources.push_back(std::move(res));
      });
    });
  });
}

}  // namespace

// Only numerically identified resources match, so a named resource, whose id stays 0, is never
// returned for id 0.
const PeResource *PeImage::Find(uint32_t type, uint32_t id) const {
  for (const PeResource &r : resources)
    if (r.type == type && r.name.empty() && r.id == id) return &r;
  return nullptr;
}

const PeResource *PeImage::Find(uint32_t type, const std::string &name) const {
  std::string upper;
  // The name is upper-cased because stored names are upper case. `typeName` is not compared, so
  // only numeric types match.
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const PeResource &r : resources)
    if (r.type == type && r.name == upper) return &r;
  return nullptr;
}

bool ReadPeImage(const std::vector<uint8_t> &file, PeImage *out, std::string *error) {
  Reader r(file);
  *out = PeImage();
  if (!r.Has(0, 64) || file[0] != 'M' || file[1] != 'Z') {
    *error = "not an MZ executable";
    return false;
  }
  // Offset 0x3C of the MZ header holds the file offset of the PE signature.
  uint32_t pe = r.U32(0x3C);
  if (!r.Has(pe, 24) || r.U32(pe) != 0x00004550) {
    *error = "no PE signature";
    return false;
  }
  // The COFF header follows the 4-byte signature, and the optional header starts 20 bytes after
  // it.
  uint64_t coff = pe + 4;
  out->machine = r.U16(coff);
  uint16_t sectionCount = r.U16(coff + 2);
  uint16_t optionalSize = r.U16(coff + 16);
  out->characteristics = r.U16(coff + 18);
  uint64_t opt = coff + 20;
  // 96 bytes is the PE32 optional header up to its data directories. A shorter header cannot hold
  // the fields read below.
  if (!r.Has(opt, optionalSize) || optionalSize < 96) {
    *error = "optional header truncated";
    return false;
  }
  out->optionalMagic = r.U16(opt);
  if (out->optionalMagic != 0x10B) {
    *error = "not a PE32 image";
    return false;
  }
  out->entryPoint = r.U32(opt + 16);
  out->osMajor = r.U16(opt + 40);
  out->osMinor = r.U16(opt + 42);
  out->subsystemMajor = r.U16(opt + 48);
  out->subsystemMinor = r.U16(opt + 50);
  out->subsystem = r.U16(opt + 68);
  uint32_t dirCount = r.U32(opt + 92);
  // Directory i lies at opt + 96 + i*8. It is read only when the header both counts it and is long
  // enough to hold it; the TLS entry (9), for example, needs 176 bytes. Otherwise rva and size
  // stay 0, which each caller treats as absent.
  auto directory = [&](uint32_t i, uint32_t *rva, uint32_t *size) {
    *rva = *size = 0;
    if (i >= dirCount || 96 + i * 8 + 8 > optionalSize) return;
    *rva = r.U32(opt + 96 + i * 8);
    *size = r.U32(opt + 100 + i * 8);
  };
  // The section table begins right after the optional header, at 40 bytes a section. It must be
  // read before any directory, because `Offset` maps addresses only through it.
  uint64_t sect = opt + optionalSize;
  for (uint16_t i = 0; i < sectionCount; ++i, sect += 40) {
    if (!r.Has(sect, 40)) {
      *error = "section table truncated";
      return false;
    }
    Section s;
    // A name takes up to 8 bytes and ends early only at a NUL.
    for (int c = 0; c < 8 && file[sect + c]; ++c) s.name += static_cast<char>(file[sect + c]);
    s.virtualSize = r.U32(sect + 8);
    s.virtualAddress = r.U32(sect + 12);
    s.rawSize = r.U32(sect + 16);
    s.rawOffset = r.U32(sect + 20);
    if (s.name != ".rsrc" && s.name != ".reloc") out->codeAndDataBytes += s.rawSize;
    r.sections.push_back(s);
  }

  uint32_t rva, size;
  directory(0, &rva, &size);
  if (rva) {
    int64_t e = r.Offset(rva);
    if (e >= 0) {
      // The export directory gives its DLL name at +12, its name count at +24 and its table of
      // name RVAs at +32. At most 4096 names are read.
      out->exportName = r.String(r.U32(e + 12));
      uint32_t names = r.U32(e + 24), table = r.U32(e + 32);
      int64_t t = r.Offset(table);
      for (uint32_t i = 0; t >= 0 && i < names && i < 4096; ++i) out->exports.push_back(r.String(r.U32(t + i * 4)));
    }
  }
  directory(1, &rva, &size);
  if (rva) {
    int64_t d = r.Offset(rva);
    // Import descriptors are 20 bytes each, at most 256 are read, and the list ends at the first
    // descriptor with no name.
    for (int i = 0; d >= 0 && i < 256 && r.Has(d + i * 20, 20); ++i) {
      int64_t desc = d + i * 20;
      uint32_t lookup = r.U32(desc), nameRva = r.U32(desc + 12), thunks = r.U32(desc + 16);
      if (!nameRva) break;
      std::string dll = r.String(nameRva);
      // The lookup table is used first, and the thunk table only when the lookup RVA is 0.
      int64_t th = r.Offset(lookup ? lookup : thunks);
      for (int k = 0; th >= 0 && k < 4096; ++k) {
        uint32_t entry = r.U32(th + k * 4);
        if (!entry) break;
        // A set high bit means an import by ordinal, written "#N" from the low 16 bits. Otherwise
        // the entry is the RVA of a 2-byte hint followed by the name.
        PeImport imp{dll, (entry & 0x80000000u) ? "#" + std::to_string(entry & 0xFFFF) : r.String(entry + 2)};
        out->imports.push_back(imp);
      }
    }
  }
  directory(9, &rva, &size);
  // Only whether a TLS directory exists is kept.
  out->hasTls = rva != 0;
  directory(2, &rva, &size);
  if (rva) ReadResources(r, rva, out);
  return true;
}

bool ReadPeFile(const std::string &path, PeImage *out, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadPeImage(file, out, error);
}
