/* guest_module.cpp - reads, maps and binds a PE32 module in the guest. */
#include "guest_module.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "guest_imports.h"
#include "pe32_layout.h"

namespace {

// Live modules keyed by base; an ordered map lets Containing find the nearest base at or below an
// address.
std::map<uint32_t, GuestModule *> &Modules() {
  static std::map<uint32_t, GuestModule *> modules;
  return modules;
}

}  // namespace

GuestModule *GuestModule::AtBase(uint32_t base) {
  auto it = Modules().find(base);
  return it == Modules().end() ? nullptr : it->second;
}

GuestModule *GuestModule::Containing(uint32_t addr) {
  // upper_bound finds the first base above addr, and stepping back gives the highest base at or
  // below it. With a module at 0x10000000 of size 0x5000, addr 0x10003000 finds it, while
  // 0x10008000 fails Contains and gives null.
  auto it = Modules().upper_bound(addr);
  if (it == Modules().begin()) return nullptr;
  --it;
  return it->second->Contains(addr) ? it->second : nullptr;
}

std::unique_ptr<GuestModule> GuestModule::Open(const std::string &path, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  // Bounds the buffer before allocating; tellg answers -1 when it cannot tell.
  if (length < 0 || length > std::streamoff(kPe32MaxImage)) {
    *error = path + ": not a module file of a sane size";
    return nullptr;
  }
  in.seekg(0);
  std::vector<uint8_t> file(static_cast<size_t>(length));
  if (!in.read(reinterpret_cast<char *>(file.data()), length)) {
    *error = "cannot read " + path;
    return nullptr;
  }
  Pe32Layout layout;
  std::string why;
  if (!ReadPe32Layout(file, &layout, &why)) {
    *error = path + ": " + why;
    return nullptr;
  }
  GuestMachine *machine = GuestMachine::Get(&why);
  if (!machine) {
    *error = "cannot run " + path + ": " + why;
    return nullptr;
  }
  std::unique_ptr<GuestModule> m(new GuestModule);
  m->machine_ = machine;
  m->path_ = path;
  uint8_t *memory = nullptr;
  // The base may differ from the preferred one; LayOutPe32 then applies the fix-ups for base_.
  if (!machine->MapImage(layout.preferredBase, layout.imageSize, &m->base_, &memory, &why)) {
    *error = path + ": " + why;
    return nullptr;
  }
  m->size_ = layout.imageSize;
  // Registered before the imports are bound, so an early return destroys m, and its destructor
  // erases this entry and unmaps the image.
  Modules()[m->base_] = m.get();
  LayOutPe32(file, layout, m->base_, memory);

  for (const Pe32Import &imp : layout.imports) {
    uint32_t stub = GuestImportStub(*machine, imp.dll, imp.function);
    if (!stub) {
      *error = path + " imports " + imp.function + " from " + imp.dll + ", which this host does not serve";
      return nullptr;
    }
    // Points the import's slot at the host stub.
    std::memcpy(memory + imp.slotRva, &stub, 4);
  }
  for (const Pe32Export &e : layout.exports) m->exports_.emplace_back(e.name, m->base_ + e.rva);

  for (const Pe32Resource &r : layout.resources) {
    // Names live in their own heap strings so their c_str pointers stay valid as names_ grows.
    auto key = [&](uint32_t id, const std::string &name) -> LPCSTR {
      if (name.empty()) return MAKEINTRESOURCEA(id);
      m->names_.push_back(std::make_unique<std::string>(name));
      return m->names_.back()->c_str();
    };
    m->entries_.push_back(
        ::NativeResource{key(r.typeId, r.typeName), key(r.nameId, r.name), memory + r.dataRva, r.size});
    m->entryHandles_.push_back(m->base_ + r.entryRva);
  }
  // The directory points into entries_, which is not changed after this.
  m->directory_ = NativeResourceDirectory{uint32_t(m->entries_.size()), m->entries_.data()};

  // Headers are read-only and rounded up to a page; an executable section is also mapped readable.
  machine->MapPart(m->base_, (layout.headerSize + 0xFFF) & ~0xFFFu, true, false, false);
  for (const Pe32Section &s : layout.sections)
    machine->MapPart(m->base_ + s.rva, s.size, s.read || s.execute, s.write, s.execute);
  return m;
}

GuestModule::~GuestModule() {
  // A module whose Open failed before the machine was set has nothing to undo.
  if (!machine_) return;
  Modules().erase(base_);
  if (base_) {
    ReleaseGuestObjectsOf(*machine_, base_);
    machine_->UnmapImage(base_);
  }
}

uint32_t GuestModule::Export(const std::string &name) const {
  for (const auto &[n, addr] : exports_)
    if (n == name) return addr;
  return 0;
}

uint32_t GuestModule::GuestResource(HRSRC found) const {
  // Only pointers into entries_ count; the index is shared with entryHandles_.
  if (found < entries_.data() || found >= entries_.data() + entries_.size()) return 0;
  return entryHandles_[size_t(found - entries_.data())];
}

HRSRC GuestModule::NativeResource(uint32_t handle) const {
  for (size_t i = 0; i < entryHandles_.size(); ++i)
    if (entryHandles_[i] == handle) return &entries_[i];
  return nullptr;
}
