/* pe32_layout.cpp - reads a PE32 module's headers, then its import, export,
 * fix-up and resource tables from the image as laid out (every table is
 * addressed by RVA, so reading them from the image needs one bound: its
 * size). */
#include "pe32_layout.h"

#include <cstring>

namespace {

const uint32_t kPage = 0x1000;

uint32_t PageUp(uint64_t n) { return static_cast<uint32_t>((n + kPage - 1) & ~uint64_t(kPage - 1)); }

/* Bounded little-endian reads over a byte range. */
struct Bytes {
  const uint8_t *data;
  uint64_t size;
  bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  uint16_t U16(uint64_t at) const { return Has(at, 2) ? uint16_t(data[at] | data[at + 1] << 8) : 0; }
  uint32_t U32(uint64_t at) const {
    return Has(at, 4) ? data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24 : 0;
  }
  /* A zero-terminated name of at most `max` characters, or false. */
  bool Name(uint64_t at, std::string *out, size_t max = 256) const {
    out->clear();
    for (uint64_t i = at; i < size && out->size() <= max; ++i) {
      if (!data[i]) return true;
      out->push_back(static_cast<char>(data[i]));
    }
    return false;
  }
};

std::string Hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%X", v);
  return b;
}

bool Fail(std::string *error, const std::string &why) {
  *error = why;
  return false;
}

bool ReadImports(const Bytes &img, uint32_t rva, uint32_t size, Pe32Layout *out, std::string *error) {
  if (!rva) return true;
  if (!img.Has(rva, size ? size : 20))
    return Fail(error, "import directory at " + Hex(rva) + " lies outside the image");
  for (uint32_t d = rva;; d += 20) {
    if (!img.Has(d, 20)) return Fail(error, "import directory is not terminated inside the image");
    uint32_t lookup = img.U32(d), nameRva = img.U32(d + 12), slots = img.U32(d + 16);
    if (!nameRva && !slots) break;
    Pe32Import base;
    if (!img.Name(nameRva, &base.dll))
      return Fail(error, "import directory: a DLL name at " + Hex(nameRva) + " outside the image");
    uint32_t walk = lookup ? lookup : slots;
    for (uint32_t i = 0;; ++i) {
      if (out->imports.size() >= kPe32MaxImports)
        return Fail(error, "more than " + std::to_string(kPe32MaxImports) + " imports");
      uint32_t at = walk + 4 * i, slot = slots + 4 * i;
      if (!img.Has(at, 4) || !img.Has(slot, 4)) return Fail(error, "imports of " + base.dll + " run outside the image");
      uint32_t entry = img.U32(at);
      if (!entry) break;
      Pe32Import imp = base;
      imp.slotRva = slot;
      if (entry & 0x80000000u) {
        imp.function = "#" + std::to_string(entry & 0xFFFF);
      } else if (!img.Name(uint64_t(entry) + 2, &imp.function)) {
        return Fail(error, "imports of " + base.dll + ": a name at " + Hex(entry) + " outside the image");
      }
      out->imports.push_back(imp);
    }
  }
  return true;
}

bool ReadExports(const Bytes &img, uint32_t rva, Pe32Layout *out, std::string *error) {
  if (!rva) return true;
  if (!img.Has(rva, 40)) return Fail(error, "export directory at " + Hex(rva) + " lies outside the image");
  uint32_t functions = img.U32(rva + 28), names = img.U32(rva + 32), ordinals = img.U32(rva + 36);
  uint32_t count = img.U32(rva + 24), functionCount = img.U32(rva + 20);
  if (count > 4096) return Fail(error, "export directory names " + std::to_string(count) + " exports");
  for (uint32_t i = 0; i < count; ++i) {
    if (!img.Has(names + 4ull * i, 4) || !img.Has(ordinals + 2ull * i, 2))
      return Fail(error, "export names run outside the image");
    Pe32Export e;
    if (!img.Name(img.U32(names + 4 * i), &e.name)) return Fail(error, "an export name outside the image");
    uint32_t ordinal = img.U16(ordinals + 2 * i);
    if (ordinal >= functionCount || !img.Has(functions + 4ull * ordinal, 4))
      return Fail(error, "export " + e.name + " has no address inside the image");
    e.rva = img.U32(functions + 4 * ordinal);
    out->exports.push_back(e);
  }
  return true;
}

bool ReadFixups(const Bytes &img, uint32_t rva, uint32_t size, Pe32Layout *out, std::string *error) {
  if (!rva) return true;
  if (!img.Has(rva, size)) return Fail(error, "fix-up table at " + Hex(rva) + " lies outside the image");
  for (uint32_t at = rva; at + 8 <= rva + size;) {
    uint32_t page = img.U32(at), blockSize = img.U32(at + 4);
    if (blockSize < 8 || blockSize > rva + size - at)
      return Fail(error, "a fix-up block at " + Hex(at) + " has a bad size");
    for (uint32_t e = at + 8; e + 2 <= at + blockSize; e += 2) {
      uint16_t v = img.U16(e);
      uint32_t type = v >> 12, target = page + (v & 0xFFF);
      if (type == 0) continue;  // padding
      if (type != 3)
        return Fail(error,
                    "fix-up of kind " + std::to_string(type) + " at " + Hex(target) + ": only 32-bit ones are known");
      if (!img.Has(target, 4)) return Fail(error, "fix-up at " + Hex(target) + " lies outside the image");
      out->fixups.push_back(target);
    }
    at += blockSize;
  }
  return true;
}

/* A resource directory entry's id or name; names are counted UTF-16, and
 * charged to `nameChars`. */
bool EntryKey(const Bytes &img, uint32_t root, uint32_t word, uint32_t *id, std::string *name, uint32_t *nameChars) {
  if (!(word & 0x80000000u)) {
    *id = word;
    return true;
  }
  uint64_t at = uint64_t(root) + (word & 0x7FFFFFFF);
  uint16_t length = img.U16(at);
  if (!img.Has(at + 2, 2ull * length)) return false;
  *nameChars += length;
  if (*nameChars > kPe32MaxResourceNameChars) return false;
  for (uint16_t i = 0; i < length; ++i) name->push_back(static_cast<char>(img.U16(at + 2 + 2 * i)));
  return true;
}

bool ReadResources(const Bytes &img, uint32_t root, Pe32Layout *out, std::string *error) {
  if (!root) return true;
  auto entries = [&](uint32_t dir, uint32_t *first, uint32_t *count) {
    if (!img.Has(dir, 16)) return false;
    *first = dir + 16;
    *count = uint32_t(img.U16(dir + 12)) + img.U16(dir + 14);
    return img.Has(*first, 8ull * *count);
  };
  // Every entry of the three levels is counted, before any is followed: a
  // tree whose directories share their entries cannot make the walk long.
  uint32_t visited = 0, nameChars = 0;
  auto tooMany = [&](uint32_t count) {
    visited += count;
    return visited > kPe32MaxResourceEntries;
  };
  const std::string kTooMany =
      "its resource tree has more than " + std::to_string(kPe32MaxResourceEntries) + " entries";
  const std::string kNamesTooLong =
      "its resource names are longer than " + std::to_string(kPe32MaxResourceNameChars) + " characters together";
  uint32_t types, typeCount;
  if (!entries(root, &types, &typeCount))
    return Fail(error, "resource directory at " + Hex(root) + " lies outside the image");
  if (tooMany(typeCount)) return Fail(error, kTooMany);
  for (uint32_t t = 0; t < typeCount; ++t) {
    Pe32Resource proto;
    uint32_t tw = img.U32(types + 8 * t), toff = img.U32(types + 8 * t + 4);
    if (!EntryKey(img, root, tw, &proto.typeId, &proto.typeName, &nameChars) || !(toff & 0x80000000u))
      return Fail(error, nameChars > kPe32MaxResourceNameChars
                             ? kNamesTooLong
                             : "resource type entry " + std::to_string(t) + " is malformed");
    uint32_t names, nameCount;
    if (!entries(root + (toff & 0x7FFFFFFF), &names, &nameCount))
      return Fail(error, "a resource name directory lies outside the image");
    if (tooMany(nameCount)) return Fail(error, kTooMany);
    for (uint32_t n = 0; n < nameCount; ++n) {
      Pe32Resource r = proto;
      uint32_t nw = img.U32(names + 8 * n), noff = img.U32(names + 8 * n + 4);
      if (!EntryKey(img, root, nw, &r.nameId, &r.name, &nameChars) || !(noff & 0x80000000u))
        return Fail(error, nameChars > kPe32MaxResourceNameChars ? kNamesTooLong : "resource name entry is malformed");
      uint32_t langs, langCount;
      if (!entries(root + (noff & 0x7FFFFFFF), &langs, &langCount) || langCount == 0)
        return Fail(error, "a resource language directory lies outside the image");
      if (tooMany(langCount)) return Fail(error, kTooMany);
      uint32_t leaf = img.U32(langs + 4);  // the first language serves, as for the loader's default
      if (leaf & 0x80000000u) return Fail(error, "a resource leaf is a directory");
      r.entryRva = root + leaf;
      if (!img.Has(r.entryRva, 16)) return Fail(error, "a resource data entry lies outside the image");
      r.dataRva = img.U32(r.entryRva);
      r.size = img.U32(r.entryRva + 4);
      if (!img.Has(r.dataRva, r.size))
        return Fail(error, "resource data at " + Hex(r.dataRva) + " runs outside the image");
      if (out->resources.size() >= kPe32MaxResources) return Fail(error, "too many resources");
      out->resources.push_back(r);
    }
  }
  return true;
}

}  // namespace

bool ReadPe32Layout(const std::vector<uint8_t> &file, Pe32Layout *out, std::string *error) {
  *out = Pe32Layout();
  Bytes f{file.data(), file.size()};
  if (f.U16(0) != 0x5A4D) return Fail(error, "not a Windows module (no MZ header)");
  uint32_t pe = f.U32(60);
  if (!f.Has(pe, 24) || f.U32(pe) != 0x4550) return Fail(error, "no PE signature where the MZ header points");
  if (f.U16(pe + 4) != 0x14C) return Fail(error, "not a module for the i386 (machine " + Hex(f.U16(pe + 4)) + ")");
  uint32_t sectionCount = f.U16(pe + 6), optSize = f.U16(pe + 20);
  uint32_t opt = pe + 24;
  if (!f.Has(opt, optSize) || optSize < 96 || f.U16(opt) != 0x10B) return Fail(error, "not a PE32 optional header");
  if (!(f.U16(pe + 22) & 0x2000)) return Fail(error, "not a DLL");
  out->preferredBase = f.U32(opt + 28);
  uint32_t sectionAlign = f.U32(opt + 32);
  uint64_t imageSize = f.U32(opt + 56);
  out->headerSize = f.U32(opt + 60);
  uint32_t dirCount = f.U32(opt + 92);
  if (out->preferredBase % 0x10000 || out->preferredBase == 0)
    return Fail(error, "image base " + Hex(out->preferredBase) + " is not a multiple of 64 KB");
  if (sectionAlign < kPage || sectionAlign % kPage)
    return Fail(error, "section alignment " + Hex(sectionAlign) + " is not whole pages");
  if (imageSize == 0 || imageSize > kPe32MaxImage)
    return Fail(error, "image size " + Hex(uint32_t(imageSize)) + " is 0 or past 16 MB");
  if (uint64_t(out->preferredBase) + imageSize > 0x7FFF0000ull)
    return Fail(error, "image at " + Hex(out->preferredBase) + " runs into the system's half of memory");
  out->imageSize = PageUp(imageSize);
  if (out->headerSize == 0 || out->headerSize > out->imageSize || !f.Has(0, out->headerSize))
    return Fail(error, "header size " + Hex(out->headerSize) + " is outside the file or image");
  if (sectionCount == 0 || sectionCount > 96) return Fail(error, std::to_string(sectionCount) + " sections");
  uint32_t table = opt + optSize;
  if (!f.Has(table, 40ull * sectionCount)) return Fail(error, "section table runs past the file's end");
  uint32_t next = PageUp(out->headerSize);
  for (uint32_t i = 0; i < sectionCount; ++i) {
    uint32_t s = table + 40 * i;
    Pe32Section sec;
    uint32_t vsize = f.U32(s + 8), rawSize = f.U32(s + 16), flags = f.U32(s + 36);
    sec.rva = f.U32(s + 12);
    sec.fileOffset = f.U32(s + 20);
    sec.fileSize = rawSize < vsize || vsize == 0 ? rawSize : vsize;
    sec.size = PageUp(vsize ? vsize : rawSize);
    sec.read = flags & 0x40000000u;
    sec.write = flags & 0x80000000u;
    sec.execute = flags & 0x20000000u;
    std::string name(reinterpret_cast<const char *>(file.data() + s),
                     strnlen(reinterpret_cast<const char *>(file.data() + s), 8));
    if (sec.rva % kPage || sec.rva < next)
      return Fail(error, "section " + name + " at " + Hex(sec.rva) + " overlaps the one before or is not on a page");
    if (uint64_t(sec.rva) + sec.size > out->imageSize)
      return Fail(error, "section " + name + " runs past the image's end");
    if (sec.fileSize > sec.size || !f.Has(sec.fileOffset, sec.fileSize))
      return Fail(error, "section " + name + "'s bytes lie outside the file");
    next = sec.rva + sec.size;
    out->sections.push_back(sec);
  }

  std::vector<uint8_t> image(out->imageSize);
  LayOutPe32(file, *out, out->preferredBase, image.data());
  Bytes img{image.data(), image.size()};
  auto dir = [&](uint32_t n, uint32_t *size) {
    *size = n < dirCount && 96 + 8 * n + 8 <= optSize ? f.U32(opt + 96 + 8 * n + 4) : 0;
    return n < dirCount && 96 + 8 * n + 8 <= optSize ? f.U32(opt + 96 + 8 * n) : 0;
  };
  uint32_t size;
  uint32_t exports = dir(0, &size);
  uint32_t imports = dir(1, &size);
  uint32_t importSize = size;
  uint32_t resources = dir(2, &size);
  uint32_t fixups = dir(5, &size);
  return ReadExports(img, exports, out, error) && ReadImports(img, imports, importSize, out, error) &&
         ReadResources(img, resources, out, error) && ReadFixups(img, fixups, size, out, error);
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
