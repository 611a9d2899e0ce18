/* pe_image.cpp - reads a module file's headers, sections, exports, imports,
 * resources and fix-ups, piece by piece and within the bounds of
 * pe_bounds.h. Tables are found through the sections: an image address is
 * read where the section holding it keeps its bytes in the file. */
#include "pe_image.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

/* A number as the host's messages write it: 0x and upper-case digits. */
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

/* Where the bytes come from: a buffer, or a stream read piece by piece. */
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t Size() const = 0;
  /* Copies `n` bytes at `offset`, which the caller has checked lie inside. */
  virtual bool Copy(uint64_t offset, uint8_t *to, size_t n) = 0;
};

class BufferSource : public Source {
 public:
  explicit BufferSource(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Copy(uint64_t offset, uint8_t *to, size_t n) override {
    if (n) std::memcpy(to, bytes_.data() + offset, n);
    return true;
  }

 private:
  const std::vector<uint8_t> &bytes_;
};

/* Reads the stream through a window of a few KB: the tables a walk visits
 * lie close together, and a seek for every number would refill the
 * stream's buffer each time. */
class StreamSource : public Source {
 public:
  StreamSource(std::istream &in, uint64_t size) : in_(in), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Copy(uint64_t offset, uint8_t *to, size_t n) override {
    if (n > sizeof window_) return Fill(offset, to, n);
    if (offset < windowStart_ || offset + n > windowStart_ + windowBytes_) {
      windowStart_ = offset;
      windowBytes_ = static_cast<size_t>(std::min<uint64_t>(sizeof window_, size_ - offset));
      if (!Fill(windowStart_, window_, windowBytes_)) {
        windowBytes_ = 0;
        return false;
      }
    }
    std::memcpy(to, window_ + (offset - windowStart_), n);
    return true;
  }

 private:
  bool Fill(uint64_t offset, uint8_t *to, size_t n) {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char *>(to), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in_.gcount()) == n;
  }

  std::istream &in_;
  uint64_t size_;
  uint8_t window_[4096];
  uint64_t windowStart_ = 0;
  size_t windowBytes_ = 0;
};

/* Reads numbers, names and blocks at file offsets and image addresses,
 * charging every byte, name and resource entry to the file's budget. After
 * the first bound is passed (or, refusing, the first defect) every read
 * gives zero and `failed()` is true, so the walks end at once. */
class Reader {
 public:
  /* A well-formed file is read about once over: its tables, names and
   * resource data lie apart. Twice the file (and some room for small files'
   * headers) is far more than any reads; a file whose tables all point at
   * the same bytes reaches it quickly. */
  Reader(Source &source, PeDefects mode)
      : source_(source), mode_(mode), budget_(std::min<uint64_t>(kPeMaxBytesRead, 2 * source.Size() + 65536)) {}

  bool failed() const { return !error_.empty(); }
  const std::string &error() const { return error_; }
  void Fail(const std::string &message) {
    if (error_.empty()) error_ = message;
  }

  uint64_t Size() const { return source_.Size(); }
  bool Has(uint64_t offset, uint64_t bytes) const { return offset <= Size() && bytes <= Size() - offset; }

  bool Read(uint64_t offset, uint8_t *to, size_t n) {
    if (failed() || !Has(offset, n)) return false;
    bytesRead_ += n;
    if (bytesRead_ > budget_) {
      Fail("its tables make a reader read " + std::to_string(budget_) +
           " bytes and more, over and over the same parts of a " + std::to_string(Size()) + "-byte file");
      return false;
    }
    if (!source_.Copy(offset, to, n)) {
      Fail("the file could not be read at offset " + Hex(offset));
      return false;
    }
    return true;
  }
  uint16_t U16(uint64_t o) {
    uint8_t b[2];
    return Read(o, b, 2) ? static_cast<uint16_t>(b[0] | b[1] << 8) : 0;
  }
  uint32_t U32(uint64_t o) {
    uint8_t b[4];
    return Read(o, b, 4) ? b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24 : 0;
  }

  /* File offset of an image address whose bytes the file holds, or -1; with
   * `room`, how many bytes of the same section follow in the file. */
  int64_t Offset(uint32_t rva, uint64_t *room = nullptr) const {
    for (const PeSection &s : sections) {
      if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize) continue;
      uint64_t off = static_cast<uint64_t>(s.rawOffset) + (rva - s.virtualAddress);
      uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(s.rawOffset) + s.rawSize, Size());
      if (off >= end) return -1;
      if (room) *room = end - off;
      return static_cast<int64_t>(off);
    }
    return -1;
  }

  /* A counted name: false (and the file failed) past the bound. */
  bool CountName() {
    if (++names_ <= kPeMaxNames) return true;
    Fail("more than " + std::to_string(kPeMaxNames) + " exported, imported and resource names");
    return false;
  }
  bool CountImport() {
    if (++imports_ <= kPeMaxImports) return true;
    Fail("more than " + std::to_string(kPeMaxImports) + " imported functions");
    return false;
  }
  bool CountResourceEntries(uint32_t n) {
    resourceEntries_ += n;
    if (resourceEntries_ <= kPeMaxResourceEntries) return true;
    Fail("its resource tree has more than " + std::to_string(kPeMaxResourceEntries) + " entries");
    return false;
  }
  bool CountResourceNameChars(uint32_t n) {
    resourceNameChars_ += n;
    if (resourceNameChars_ <= kPeMaxResourceNameChars) return true;
    Fail("its resource names are longer than " + std::to_string(kPeMaxResourceNameChars) + " characters together");
    return false;
  }

  /* The NUL-terminated name at an image address; empty when it is whole,
   * else why not. */
  std::string String(uint32_t rva, std::string *out) {
    out->clear();
    uint64_t room = 0;
    int64_t off = Offset(rva, &room);
    if (off < 0) return "is not in the file";
    uint8_t text[kPeMaxNameBytes];
    size_t n = static_cast<size_t>(std::min<uint64_t>(room, sizeof text));
    if (!Read(static_cast<uint64_t>(off), text, n)) return "could not be read";
    const uint8_t *end = static_cast<const uint8_t *>(std::memchr(text, 0, n));
    if (!end)
      return n == sizeof text ? "is longer than " + std::to_string(kPeMaxNameBytes - 1) + " characters"
                              : "runs past the end of its section";
    out->assign(reinterpret_cast<const char *>(text), static_cast<size_t>(end - text));
    return "";
  }

  /* `message` is only built while there is room: a few lines say enough,
   * and a table full of wild pointers would say the same thing thousands
   * of times. Refusing, the first is the error. */
  template <typename Message>
  void Defect(PeImage *image, Message message) {
    if (failed()) return;
    if (mode_ == PeDefects::kRefuse) {
      Fail(std::string(message()));
    } else if (image->defects.size() < kPeDefectsListed) {
      image->defects.push_back(std::string(message()));
    } else {
      ++defectsUnlisted_;
    }
  }
  /* The line that says how many were not listed, once the walk is done. */
  void CloseDefects(PeImage *image) const {
    if (defectsUnlisted_)
      image->defects.push_back("and " + std::to_string(defectsUnlisted_) + " more pointers of the same kind");
  }

  std::vector<PeSection> sections;

 private:
  Source &source_;
  PeDefects mode_;
  std::string error_;
  uint64_t budget_;
  uint64_t bytesRead_ = 0;
  uint32_t names_ = 0;
  uint32_t imports_ = 0;
  uint32_t resourceEntries_ = 0;
  uint32_t resourceNameChars_ = 0;
  uint32_t defectsUnlisted_ = 0;
};

/* The resource tree: type, name and language directories. Each directory
 * may be reached once; a second time means the tree loops (or shares a
 * branch, which no resource compiler writes). Every directory's entries are
 * counted before any of them is followed. */
class ResourceWalk {
 public:
  ResourceWalk(Reader &r, uint32_t rootRva, int64_t root, PeImage *out)
      : r_(r), rootRva_(rootRva), root_(root), out_(out) {}

  void Run() { Directory(0, 0, PeResource()); }

 private:
  static const int kLeafLevel = 2;  // type, name, then language

  void Directory(uint32_t at, int level, const PeResource &path) {
    if (r_.failed()) return;
    if (!visited_.insert(at).second) {
      r_.Fail("its resource tree loops: the directory at " + Hex(at) + " is reached twice");
      return;
    }
    uint64_t dir = static_cast<uint64_t>(root_) + at;
    if (!r_.Has(dir, 16)) {
      r_.Defect(out_, [&] { return std::string("a resource directory lies past the end of the file"); });
      return;
    }
    uint32_t count = static_cast<uint32_t>(r_.U16(dir + 12)) + r_.U16(dir + 14);
    if (!r_.CountResourceEntries(count)) return;
    if (!r_.Has(dir + 16, count * 8ull)) {
      r_.Defect(out_, [&] { return std::string("a resource directory's entries run past the end of the file"); });
      return;
    }
    for (uint32_t i = 0; i < count && !r_.failed(); ++i) {
      uint64_t e = dir + 16 + static_cast<uint64_t>(i) * 8;
      uint32_t key = r_.U32(e), child = r_.U32(e + 4);
      PeResource here = path;
      if (level == 0 && !Key(key, &here.type, &here.typeName)) return;
      if (level == 1 && !Key(key, &here.id, &here.name)) return;
      if (level == kLeafLevel) here.language = key & 0xFFFF;
      bool isDirectory = (child & 0x80000000u) != 0;
      if (level < kLeafLevel && isDirectory) {
        Directory(child & 0x7FFFFFFF, level + 1, here);
      } else if (level < kLeafLevel) {
        r_.Defect(out_, [&] { return "resource " + PathOf(here) + " is data where a directory belongs"; });
      } else if (!isDirectory) {
        Data(child, std::move(here));
      } else {
        r_.Defect(out_, [&] { return "resource " + PathOf(here) + " is a directory where its data belongs"; });
      }
    }
  }

  /* A directory entry's number, or its name (counted UTF-16, of which the
   * low bytes are kept). Names are counted, and their characters, before
   * they are read. */
  bool Key(uint32_t key, uint32_t *id, std::string *name) {
    if (!(key & 0x80000000u)) {
      *id = key;
      return true;
    }
    if (!r_.CountName()) return false;
    uint64_t off = static_cast<uint64_t>(root_) + (key & 0x7FFFFFFF);
    uint16_t length = r_.U16(off);
    if (!r_.CountResourceNameChars(length)) return false;
    std::vector<uint8_t> text(length * 2u);
    if (!r_.Read(off + 2, text.data(), text.size())) {
      r_.Defect(out_,
                [&] { return "a resource name at " + Hex(rootRva_ + (key & 0x7FFFFFFF)) + " is not in the file"; });
      return !r_.failed();
    }
    for (uint16_t i = 0; i < length; ++i) *name += static_cast<char>(text[i * 2u]);
    return true;
  }

  static std::string PathOf(const PeResource &res) {
    return (res.typeName.empty() ? std::to_string(res.type) : res.typeName) + "/" +
           (res.name.empty() ? std::to_string(res.id) : res.name);
  }

  void Data(uint32_t entry, PeResource res) {
    uint64_t d = static_cast<uint64_t>(root_) + entry;
    if (!r_.Has(d, 16)) {
      r_.Defect(out_, [&] { return "resource " + PathOf(res) + ": its data entry lies past the end of the file"; });
      return;
    }
    res.entryRva = rootRva_ + entry;
    uint32_t rva = r_.U32(d), size = r_.U32(d + 4);
    res.dataRva = rva;
    uint64_t room = 0;
    int64_t at = r_.Offset(rva, &room);
    // A section's bytes in the file may run past the image's end; a handle
    // to the entry and the data itself must lie inside the image.
    if (at < 0 || size > room) {
      r_.Defect(out_, [&] {
        return "resource " + PathOf(res) + ": its " + std::to_string(size) + " bytes at " + Hex(rva) +
               " are not in the file";
      });
    } else if (uint64_t(res.entryRva) + 16 > out_->sizeOfImage || uint64_t(rva) + size > out_->sizeOfImage) {
      r_.Defect(out_, [&] {
        return "resource " + PathOf(res) + ": its entry at " + Hex(res.entryRva) + " or its " + std::to_string(size) +
               " bytes at " + Hex(rva) + " lie outside the image of " + Hex(out_->sizeOfImage) + " bytes";
      });
    } else if (size > 0) {
      res.data.resize(size);
      if (!r_.Read(static_cast<uint64_t>(at), res.data.data(), size)) return;
    }
    out_->resources.push_back(std::move(res));
  }

  Reader &r_;
  uint32_t rootRva_;
  int64_t root_;
  PeImage *out_;
  std::set<uint32_t> visited_;
};

void ReadExports(Reader &r, uint32_t rva, PeImage *out) {
  int64_t e = r.Offset(rva);
  if (e < 0 || !r.Has(static_cast<uint64_t>(e), 40)) {
    r.Defect(out, [&] { return std::string("the export directory at " + Hex(rva) + " is not in the file"); });
    return;
  }
  std::string why = r.String(r.U32(e + 12), &out->exportName);
  if (!why.empty()) r.Defect(out, [&] { return "the export directory's module name " + why; });
  uint32_t functionCount = r.U32(e + 20), nameCount = r.U32(e + 24);
  uint32_t functions = r.U32(e + 28), names = r.U32(e + 32), ordinals = r.U32(e + 36);
  if (nameCount > kPeMaxNames) {
    r.Fail("it claims " + std::to_string(nameCount) + " exported names");
    return;
  }
  uint64_t namesRoom = 0, ordinalsRoom = 0, functionsRoom = 0;
  int64_t nameTable = r.Offset(names, &namesRoom), ordinalTable = r.Offset(ordinals, &ordinalsRoom);
  int64_t functionTable = r.Offset(functions, &functionsRoom);
  if (nameCount && (nameTable < 0 || namesRoom / 4 < nameCount || ordinalTable < 0 || ordinalsRoom / 2 < nameCount)) {
    r.Defect(out, [&] { return std::string("the export name tables are not in the file"); });
    return;
  }
  for (uint32_t i = 0; i < nameCount && !r.failed(); ++i) {
    if (!r.CountName()) return;
    PeExport entry;
    why = r.String(r.U32(nameTable + i * 4ull), &entry.name);
    if (!why.empty()) r.Defect(out, [&] { return "exported name " + std::to_string(i + 1) + " " + why; });
    uint16_t ordinal = r.U16(ordinalTable + i * 2ull);
    if (ordinal >= functionCount || functionTable < 0 || functionsRoom / 4 <= ordinal) {
      r.Defect(out, [&] { return std::string("export " + entry.name + " has no address in the file"); });
    } else {
      entry.rva = r.U32(functionTable + ordinal * 4ull);
      uint64_t room = 0;
      int64_t at = r.Offset(entry.rva, &room);
      if (entry.rva >= out->sizeOfImage)
        r.Defect(out, [&] {
          return "export " + entry.name + " points at " + Hex(entry.rva) + ", outside the image of " +
                 Hex(out->sizeOfImage) + " bytes";
        });
      if (at >= 0) {
        entry.bytes.resize(static_cast<size_t>(std::min<uint64_t>(room, PeImage::kExportBytes)));
        r.Read(static_cast<uint64_t>(at), entry.bytes.data(), entry.bytes.size());
      }
    }
    out->exports.push_back(entry.name);
    out->exportEntries.push_back(std::move(entry));
  }
}

/* One DLL's imports: names (or ordinals) from its lookup table, each with
 * the address table word the loader fills. */
void ReadImportsOf(Reader &r, const std::string &dll, uint32_t lookup, uint32_t slots, PeImage *out) {
  uint64_t room = 0;
  int64_t table = r.Offset(lookup ? lookup : slots, &room);
  if (table < 0) {
    r.Defect(out, [&] { return std::string("the imports from " + dll + " are listed outside the file"); });
    return;
  }
  for (uint64_t k = 0; !r.failed(); ++k) {
    if (room < (k + 1) * 4) {
      r.Defect(out, [&] { return std::string("the imports from " + dll + " run past their section"); });
      return;
    }
    uint32_t entry = r.U32(table + k * 4);
    if (!entry) return;
    if (!r.CountName() || !r.CountImport()) return;
    PeImport imp{dll, "", static_cast<uint32_t>(slots + k * 4)};
    if (slots + k * 4 + 4 > out->sizeOfImage) {
      r.Defect(out, [&] {
        return "import " + std::to_string(k + 1) + " from " + dll + " has its address word at " + Hex(slots + k * 4) +
               ", outside the image";
      });
      return;
    }
    if (entry & 0x80000000u) {
      imp.function = "#" + std::to_string(entry & 0xFFFF);
    } else if (entry >= out->sizeOfImage) {
      r.Defect(out, [&] {
        return "import " + std::to_string(k + 1) + " from " + dll + " points at " + Hex(entry) +
               ", outside the image or the file";
      });
      return;
    } else {
      std::string why = r.String(entry + 2, &imp.function);
      if (!why.empty()) {
        r.Defect(out, [&] {
          return "import " + std::to_string(k + 1) + " from " + dll + ": its name at " + Hex(entry + 2) + " " + why;
        });
        return;
      }
    }
    out->imports.push_back(imp);
  }
}

void ReadImports(Reader &r, uint32_t rva, PeImage *out) {
  uint64_t room = 0;
  int64_t d = r.Offset(rva, &room);
  if (d < 0) {
    r.Defect(out, [&] { return std::string("the import directory at " + Hex(rva) + " is not in the file"); });
    return;
  }
  for (uint32_t i = 0; !r.failed(); ++i) {
    if (room < (i + 1) * 20ull) {
      r.Defect(out, [&] { return std::string("the import directory runs past its section"); });
      return;
    }
    uint64_t desc = static_cast<uint64_t>(d) + i * 20ull;
    uint32_t lookup = r.U32(desc), nameRva = r.U32(desc + 12), slots = r.U32(desc + 16);
    if (!nameRva) return;
    if (i == kPeMaxImportDlls) {
      r.Fail("it imports from more than " + std::to_string(kPeMaxImportDlls) + " DLLs");
      return;
    }
    std::string dll;
    std::string why = r.String(nameRva, &dll);
    if (!why.empty()) {
      r.Defect(out,
               [&] { return "imported DLL " + std::to_string(i + 1) + ": its name at " + Hex(nameRva) + " " + why; });
      continue;
    }
    ReadImportsOf(r, dll, lookup, slots, out);
  }
}

/* The base relocation blocks: a page's address, then 16-bit entries of a
 * kind and an offset in the page. Only 32-bit words (kind 3) and padding
 * (kind 0) are known to a 32-bit module. */
void ReadFixups(Reader &r, uint32_t rva, uint32_t size, PeImage *out) {
  const uint32_t kPadding = 0, kWord = 3;
  uint64_t room = 0;
  int64_t table = r.Offset(rva, &room);
  if (table < 0 || size > room) {
    r.Defect(out, [&] { return "the fix-up table at " + Hex(rva) + " is not in the file"; });
    return;
  }
  for (uint32_t at = 0; at + 8 <= size && !r.failed();) {
    uint32_t page = r.U32(table + at), blockSize = r.U32(table + at + 4);
    if (blockSize < 8 || blockSize > size - at) {
      r.Defect(out, [&] { return "a fix-up block at " + Hex(rva + at) + " has a bad size"; });
      return;
    }
    std::vector<uint8_t> block(blockSize - 8);
    if (!r.Read(static_cast<uint64_t>(table) + at + 8, block.data(), block.size())) return;
    for (size_t e = 0; e + 2 <= block.size(); e += 2) {
      uint32_t v = block[e] | block[e + 1] << 8;
      uint32_t kind = v >> 12, target = page + (v & 0xFFF);
      if (kind == kPadding) continue;
      if (kind != kWord) {
        r.Defect(out, [&] {
          return "fix-up of kind " + std::to_string(kind) + " at " + Hex(target) + ": only 32-bit ones are known";
        });
      } else if (target < page || uint64_t(target) + 4 > out->sizeOfImage) {
        r.Defect(out, [&] { return "fix-up at " + Hex(target) + " lies outside the image"; });
      } else {
        out->fixups.push_back(target);
      }
    }
    at += blockSize;
  }
}

enum Directory { kExports = 0, kImports = 1, kResources = 2, kFixups = 5, kTls = 9, kDirectories = 16 };

bool ReadImage(Reader &r, PeImage *out, std::string *error) {
  *out = PeImage();
  out->fileBytes = r.Size();
  auto fail = [&](const std::string &message) {
    *error = message;
    return false;
  };
  if (r.Size() > kPeMaxFileBytes)
    return fail("the file is " + std::to_string(r.Size() >> 20) + " MB, far larger than any module (" +
                std::to_string(kPeMaxFileBytes >> 20) + " MB at most)");
  if (r.U16(0) != 0x5A4D) return fail("not a Windows module (no MZ header)");
  uint32_t pe = r.U32(0x3C);
  if (!r.Has(pe, 24) || r.U32(pe) != 0x00004550) return fail("no PE signature where the MZ header points");
  uint64_t coff = pe + 4ull;
  out->machine = r.U16(coff);
  uint16_t sectionCount = r.U16(coff + 2);
  uint16_t optionalSize = r.U16(coff + 16);
  out->characteristics = r.U16(coff + 18);
  out->hasPeHeader = true;
  uint64_t opt = coff + 20;
  if (!r.Has(opt, optionalSize) || optionalSize < 96) return fail("optional header truncated");
  out->optionalMagic = r.U16(opt);
  if (out->optionalMagic != 0x10B) return fail("not a PE32 image (optional header " + Hex(out->optionalMagic) + ")");
  out->entryPoint = r.U32(opt + 16);
  out->imageBase = r.U32(opt + 28);
  out->sectionAlignment = r.U32(opt + 32);
  out->osMajor = r.U16(opt + 40);
  out->osMinor = r.U16(opt + 42);
  out->subsystemMajor = r.U16(opt + 48);
  out->subsystemMinor = r.U16(opt + 50);
  out->sizeOfImage = r.U32(opt + 56);
  out->sizeOfHeaders = r.U32(opt + 60);
  out->subsystem = r.U16(opt + 68);
  uint32_t dirCount = r.U32(opt + 92);
  uint32_t directories[kDirectories][2] = {};
  for (uint32_t i = 0; i < kDirectories && i < dirCount && 96 + i * 8 + 8 <= optionalSize; ++i) {
    directories[i][0] = r.U32(opt + 96 + i * 8);
    directories[i][1] = r.U32(opt + 100 + i * 8);
  }
  if (sectionCount > kPeMaxSections)
    return fail(std::to_string(sectionCount) + " sections, more than Windows loads (" + std::to_string(kPeMaxSections) +
                ")");
  uint64_t sect = opt + optionalSize;
  if (!r.Has(sect, sectionCount * 40ull)) return fail("section table truncated");
  for (uint16_t i = 0; i < sectionCount; ++i, sect += 40) {
    uint8_t raw[40];
    if (!r.Read(sect, raw, sizeof raw)) break;
    auto u32 = [&](int at) {
      return raw[at] | raw[at + 1] << 8 | raw[at + 2] << 16 | static_cast<uint32_t>(raw[at + 3]) << 24;
    };
    PeSection s;
    for (int c = 0; c < 8 && raw[c]; ++c) s.name += static_cast<char>(raw[c]);
    s.virtualSize = u32(8);
    s.virtualAddress = u32(12);
    s.rawSize = u32(16);
    s.rawOffset = u32(20);
    s.characteristics = u32(36);
    if (s.name != ".rsrc" && s.name != ".reloc") out->codeAndDataBytes += s.rawSize;
    r.sections.push_back(s);
  }
  out->sections = r.sections;

  if (directories[kExports][0]) ReadExports(r, directories[kExports][0], out);
  if (directories[kImports][0]) ReadImports(r, directories[kImports][0], out);
  out->hasTls = directories[kTls][0] != 0;
  if (uint32_t root = directories[kResources][0]) {
    int64_t at = r.Offset(root);
    if (at < 0)
      r.Defect(out, [&] { return "the resource directory at " + Hex(root) + " is not in the file"; });
    else
      ResourceWalk(r, root, at, out).Run();
  }
  if (directories[kFixups][0]) ReadFixups(r, directories[kFixups][0], directories[kFixups][1], out);
  if (r.failed()) return fail(r.error());
  r.CloseDefects(out);
  return true;
}

}  // namespace

const PeResource *PeImage::Find(uint32_t type, uint32_t id) const {
  for (const PeResource &r : resources)
    if (r.type == type && r.name.empty() && r.id == id) return &r;
  return nullptr;
}

const PeResource *PeImage::Find(uint32_t type, const std::string &name) const {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const PeResource &r : resources)
    if (r.type == type && r.name == upper) return &r;
  return nullptr;
}

const PeSection *PeImage::SectionOf(uint32_t rva) const {
  for (const PeSection &s : sections)
    if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) return &s;
  return nullptr;
}

bool ReadPeImage(const std::vector<uint8_t> &file, PeImage *out, std::string *error, PeDefects defects) {
  BufferSource source(file);
  Reader reader(source, defects);
  return ReadImage(reader, out, error);
}

bool ReadPeStream(std::istream &in, uint64_t size, PeImage *out, std::string *error, PeDefects defects) {
  StreamSource source(in, size);
  Reader reader(source, defects);
  return ReadImage(reader, out, error);
}
