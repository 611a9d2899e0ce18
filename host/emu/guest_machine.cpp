/* guest_machine.cpp - the emulated address space, its stubs and the loop
 * that runs guest calls between them. */
#include "guest_machine.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "emulator_store_path.h"
#include "guest_budgets.h"
#include "hex_text.h"

namespace {

const uint32_t kPage = 0x1000;
/* Where the machine's own regions lie: below and above every image base a
 * linker picks (0x10000000 and up), and page 0 never mapped. */
const uint32_t kStackBase = 0x00100000, kStackSize = 0x00100000;
const uint32_t kHeapBase = 0x01000000, kHeapSize = 0x01000000;
const uint32_t kStubBase = 0x7FFD0000, kStubSlot = 16, kStubCount = 0x10000 / kStubSlot;
const uint32_t kTrampolineBase = 0x7FFC0000;
/* The host's shared tables, read-only to the guest. */
const uint32_t kReadOnlyBase = 0x7FFB0000, kReadOnlySize = 0x10000;
/* Words whose stores the host watches, each access served by the host:
 * 16384 words, twice the named variables a panel may register. */
const uint32_t kWatchableBase = 0x7FFA0000, kWatchableSize = 0x10000, kWatchableGranule = 4;
const uint32_t kHeapGranule = 16;
/* The trampoline page. A run stops at one of three jumps to themselves
 * (kReturn, kEndDouble, kStubExit), by a code hook on the page's first
 * kStopBytes. Registers pass between host and guest through the slots below,
 * moved by the trampoline's own code, not by the emulator's register calls
 * (each dearer than a guest store): a return to kReturnStore, or to
 * kStoreDouble (which first stores the x87 result to kResultSlot), stores
 * EAX and ESP and stops; every stub loads its number into EAX and jumps to
 * kStubStore, which does the same. A call from the host starts at
 * kEnterThread, a callback inside a stub's handler at kEnterNested, and a
 * run goes on after a stub at kResume, or at kResumeKept after a callback.
 * The slots are the guest's to write, and that cannot change a result: no
 * guest instruction runs between the exit's stores and the host's read (the
 * run stops at the exit's jump, and the host reads before it resumes
 * anything), and the host writes every slot a start reads just before it. */
const uint32_t kReturn = kTrampolineBase;
const uint32_t kEndDouble = kTrampolineBase + 0x08;
const uint32_t kStubExit = kTrampolineBase + 0x20;
const uint32_t kStopBytes = 0x40;
const uint32_t kReturnStore = kTrampolineBase + 0x40;
const uint32_t kStoreDouble = kTrampolineBase + 0x60;
const uint32_t kStubStore = kTrampolineBase + 0x80;
const uint32_t kEnterThread = kTrampolineBase + 0xA0;
const uint32_t kEnterNested = kTrampolineBase + 0xE0;
const uint32_t kResumeKept = kTrampolineBase + 0x120;
const uint32_t kResume = kResumeKept + 4 * 6;  // past four 6-byte loads
const uint32_t kThreadFpuControlAt = kTrampolineBase + 0x200, kThreadMxcsrAt = kTrampolineBase + 0x204;
/* The emulator's own end address: 0, never mapped, and the one address
 * whose translated code the emulator does not drop after every run. */
const uint32_t kNever = 0;
/* The page after the trampoline, the guest's to write: the x87 result and
 * the slots. */
const uint32_t kResultSlot = kTrampolineBase + kPage;
const uint32_t kSlotEsp = kResultSlot + 0x10;     // ESP to start with
const uint32_t kSlotEax = kResultSlot + 0x14;     // EAX to resume with: the stub's result
const uint32_t kSlotTarget = kResultSlot + 0x18;  // where to go
const uint32_t kSlotStop = kResultSlot + 0x1C;    // a callback's stack at its return: its caller's
                                                  // EBP, EBX, ESI, EDI are kept there
const uint32_t kSlotKept = kResultSlot + 0x20;    // EBP, EBX, ESI, EDI to resume with
const uint32_t kSlotOutEax = kResultSlot + 0x30;  // EAX at the exit: the result, or the stub's number
const uint32_t kSlotOutEsp = kResultSlot + 0x34;  // ESP at the exit; 0 until an exit stores it
const uint32_t kImageSearchFrom = 0x10000000;
/* Marks an image's region: its parts are mapped one by one. */
const uint32_t kImagePerms = 0x80000000u;

/* The processor state a Windows thread starts with, and so the state the
 * simulator's thread is in when it calls a gauge. The emulator's own start
 * differs: its x87 control word reads 0, which a module's float-to-integer
 * sequence (store the word, set truncation, restore) turned into single
 * precision for every later result. */
const uint16_t kThreadFpuControl = 0x027F;  // 53-bit precision, round to nearest, every exception masked
const uint32_t kThreadMxcsr = 0x1F80;       // round to nearest, every exception masked
const uint32_t kThreadEflags = 0x202;       // interrupts on; direction flag clear
/* Also: the x87 status clear (stack top 0), its eight registers empty, and
 * the registers a call keeps (EBP, EBX, ESI, EDI) 0, the same at every call
 * (kEnterThread). Where a call from the host starts its stack: */
const uint32_t kThreadStackTop = kStackBase + kStackSize - 16;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* Writes x86 code into the trampoline page: an instruction's bytes, then
 * the 32-bit word that ends it, if any. */
class TrampolineCode {
 public:
  explicit TrampolineCode(uint8_t *page) : page_(page) {}
  TrampolineCode &At(uint32_t addr) {
    at_ = addr - kTrampolineBase;
    return *this;
  }
  TrampolineCode &Op(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) page_[at_++] = b;
    return *this;
  }
  TrampolineCode &Op(std::initializer_list<uint8_t> bytes, uint32_t word) {
    Op(bytes);
    std::memcpy(page_ + at_, &word, 4);
    at_ += 4;
    return *this;
  }
  TrampolineCode &Jump(uint32_t to) { return Op({0xE9}, to - (kTrampolineBase + at_ + 5)); }

 private:
  uint8_t *page_;
  uint32_t at_ = 0;
};

}  // namespace

/* The emulator's callbacks, with access to the machine. */
struct GuestHooks {
  static void Block(uc_engine *uc, uint64_t, uint32_t, void *data) {
    auto *m = static_cast<GuestMachine *>(data);
    if (++m->blocks_ > GuestMachine::kBlockBudget && m->fault_.empty()) {
      m->fault_ = "ran more than " + std::to_string(GuestMachine::kBlockBudget) +
                  " blocks of code without returning (a loop that never ends?)";
      uc_emu_stop(uc);
    }
    // A block may be one slow instruction (fsin, cpuid) or hundreds of
    // stores: the clocks bound what the count does not.
    if (m->blocks_ % kGuestClockBlocks == 0 && m->fault_.empty()) {
      m->fault_ = m->OverTime();
      if (!m->fault_.empty()) uc_emu_stop(uc);
    }
  }
  static void Store(uc_engine *, uc_mem_type, uint64_t, int, int64_t, void *data) {
    ++static_cast<GuestMachine *>(data)->stores_;
  }
  static void Stop(uc_engine *uc, uint64_t address, uint32_t, void *) {
    if (address == kReturn || address == kEndDouble || address == kStubExit) uc_emu_stop(uc);
  }
  static bool Invalid(uc_engine *uc, uc_mem_type type, uint64_t addr, int size, int64_t, void *data) {
    auto *m = static_cast<GuestMachine *>(data);
    const char *what = "touched";
    switch (type) {
      case UC_MEM_READ_UNMAPPED: what = "read unmapped memory at"; break;
      case UC_MEM_WRITE_UNMAPPED: what = "wrote unmapped memory at"; break;
      case UC_MEM_FETCH_UNMAPPED: what = "jumped to unmapped memory at"; break;
      case UC_MEM_WRITE_PROT: what = "wrote read-only memory at"; break;
      case UC_MEM_READ_PROT: what = "read protected memory at"; break;
      case UC_MEM_FETCH_PROT: what = "ran data as code at"; break;
      default: break;
    }
    uint32_t eip = 0;
    uc_reg_read(uc, UC_X86_REG_EIP, &eip);
    if (m->fault_.empty())
      m->fault_ = std::string(what) + " " + HexAddress(uint32_t(addr)) + " (" + std::to_string(size) + " bytes)" +
                  (type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT ? "" : ", by code at " + m->Where(eip));
    return false;
  }
  /* The watchable region's accesses, each served from the host's copy.
   * A piece of a store lies within one word: the emulator splits stores
   * that are not aligned to their width into bytes. */
  static uint64_t WatchedRead(uc_engine *, uint64_t offset, unsigned size, void *data) {
    auto *m = static_cast<GuestMachine *>(data);
    uint64_t v = 0;
    if (offset < kWatchableSize && size <= 8 && size <= kWatchableSize - offset)
      std::memcpy(&v, m->watchableHost_ + offset, size);
    return v;
  }
  static void WatchedWrite(uc_engine *, uint64_t offset, unsigned size, uint64_t value, void *data) {
    auto *m = static_cast<GuestMachine *>(data);
    if (offset >= kWatchableSize || size > 8 || size > kWatchableSize - offset) return;
    uint64_t v = size >= 8 ? value : value & ((uint64_t(1) << (8 * size)) - 1);
    int seen = 0;
    for (uint64_t word = offset / kWatchableGranule; word <= (offset + size - 1) / kWatchableGranule; ++word) {
      int id = m->watchOfWord_[word];
      if (!id || id == seen) continue;
      seen = id;
      auto it = m->watches_.find(id);
      if (it != m->watches_.end()) it->second.handler(kWatchableBase + uint32_t(offset), int(size), v);
    }
    std::memcpy(m->watchableHost_ + offset, &v, size);
  }
};

GuestMachine *GuestMachine::Get(std::string *error) {
  static std::unique_ptr<GuestMachine> machine;
  static std::string failure;
  if (!machine && failure.empty()) {
    std::unique_ptr<GuestMachine> m(new GuestMachine);
    if (m->Start(&failure))
      machine = std::move(m);
    else if (failure.empty())
      failure = "the x86 emulator did not start";
  }
  if (!machine) *error = failure;
  return machine.get();
}

GuestMachine::~GuestMachine() {
  if (uc_) uc_close(uc_);
  for (auto &[base, r] : regions_) munmap(r.host, r.size);
}

bool GuestMachine::Start(std::string *error) {
  EmulatorStoresSkipBookkeeping();  // decided once, before the first store
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_32, &uc_);
  if (err != UC_ERR_OK) {
    uc_ = nullptr;
    *error = std::string("the x86 emulator did not start: ") + uc_strerror(err);
    return false;
  }
  EmulatorStoresFollow(
      uc_,
      [](void *machine, uint32_t guest) -> const void * {
        uint32_t available = 0;
        return static_cast<GuestMachine *>(machine)->HostFrom(guest, &available);
      },
      this);
  if (!MapRegion(kStackBase, kStackSize, UC_PROT_READ | UC_PROT_WRITE, error) ||
      !MapRegion(kHeapBase, kHeapSize, UC_PROT_READ | UC_PROT_WRITE, error) ||
      !MapRegion(kStubBase, kStubCount * kStubSlot, UC_PROT_READ | UC_PROT_EXEC, error) ||
      !MapRegion(kTrampolineBase, 2 * kPage, UC_PROT_READ | UC_PROT_EXEC, error) ||
      !MapRegion(kReadOnlyBase, kReadOnlySize, UC_PROT_READ, error) || !MapWatchable(error))
    return false;
  heap_ = GuestHeap(kHeapBase, kHeapSize, kHeapGranule);
  watchable_ = GuestHeap(kWatchableBase, kWatchableSize, kWatchableGranule);
  readOnlyTop_ = kReadOnlyBase;
  uc_mem_protect(uc_, kResultSlot, kPage, UC_PROT_READ | UC_PROT_WRITE);
  slots_ = Host(kResultSlot, kPage);
  uint8_t *stubs = Host(kStubBase, kStubCount * kStubSlot);
  std::memset(stubs, 0xF4, kStubCount * kStubSlot);
  for (uint32_t i = 0; i < kStubCount; ++i) {
    uint8_t *slot = stubs + i * kStubSlot;
    int32_t jump = int32_t(kStubStore - (kStubBase + i * kStubSlot + 10));
    slot[0] = 0xB8;  // mov eax, i
    std::memcpy(slot + 1, &i, 4);
    slot[5] = 0xE9;  // jmp kStubStore
    std::memcpy(slot + 6, &jump, 4);
  }
  uint8_t *t = Host(kTrampolineBase, kPage);
  std::memset(t, 0xF4, kPage);
  TrampolineCode code(t);
  // A run stops at kReturn, kEndDouble and kStubExit, each a jump to
  // itself, by a code hook on the trampoline's first bytes. Not the
  // emulator's exit list: it drops the code translated at every exit after
  // every run, which made each entry cost a translation.
  for (uint32_t at : {kReturn, kEndDouble, kStubExit}) code.At(at).Op({0xEB, 0xFE});  // jmp $
  const std::initializer_list<uint8_t> kStoreEax = {0xA3}, kStoreEsp = {0x89, 0x25};
  code.At(kReturnStore).Op(kStoreEax, kSlotOutEax).Op(kStoreEsp, kSlotOutEsp).Jump(kReturn);
  code.At(kStoreDouble)
      .Op({0xDD, 0x1D}, kResultSlot)  // fstp qword [result]
      .Op(kStoreEax, kSlotOutEax)
      .Op(kStoreEsp, kSlotOutEsp)
      .Jump(kEndDouble);
  code.At(kStubStore).Op(kStoreEax, kSlotOutEax).Op(kStoreEsp, kSlotOutEsp).Jump(kStubExit);
  // The state a Windows thread starts with (above): fninit empties the x87
  // stack and clears its status; the flags go last, after the xors.
  code.At(kEnterThread)
      .Op({0x8B, 0x25}, kSlotEsp)                            // mov esp, [esp slot]
      .Op({0xDB, 0xE3})                                      // fninit
      .Op({0xD9, 0x2D}, kThreadFpuControlAt)                 // fldcw
      .Op({0x0F, 0xAE, 0x15}, kThreadMxcsrAt)                // ldmxcsr
      .Op({0x31, 0xED, 0x31, 0xDB, 0x31, 0xF6, 0x31, 0xFF})  // xor ebp, ebx, esi, edi
      .Op({0x68}, kThreadEflags)                             // push eflags
      .Op({0x9D})                                            // popfd
      .Op({0xFF, 0x25}, kSlotTarget);                        // jmp [target slot]
  // A callback keeps its caller's EBP, EBX, ESI and EDI just above its own
  // stack, where the host finds them when it returns.
  code.At(kEnterNested)
      .Op({0x8B, 0x25}, kSlotEsp)                                              // mov esp, [esp slot]
      .Op({0xA1}, kSlotStop)                                                   // mov eax, [stop slot]
      .Op({0x89, 0x28, 0x89, 0x58, 0x04, 0x89, 0x70, 0x08, 0x89, 0x78, 0x0C})  // mov [eax + 0..12], ebp..edi
      .Op({0xFF, 0x25}, kSlotTarget);                                          // jmp [target slot]
  code.At(kResumeKept)
      .Op({0x8B, 0x2D}, kSlotKept)        // mov ebp, [kept]
      .Op({0x8B, 0x1D}, kSlotKept + 4)    // mov ebx, [kept + 4]
      .Op({0x8B, 0x35}, kSlotKept + 8)    // mov esi, [kept + 8]
      .Op({0x8B, 0x3D}, kSlotKept + 12);  // mov edi, [kept + 12], and on into kResume
  code.At(kResume)
      .Op({0x8B, 0x25}, kSlotEsp)      // mov esp, [esp slot]
      .Op({0xA1}, kSlotEax)            // mov eax, [eax slot]
      .Op({0xFF, 0x25}, kSlotTarget);  // jmp [target slot]
  std::memcpy(t + (kThreadFpuControlAt - kTrampolineBase), &kThreadFpuControl, 2);
  std::memcpy(t + (kThreadMxcsrAt - kTrampolineBase), &kThreadMxcsr, 4);
  uc_hook stop;
  uc_hook_add(uc_, &stop, UC_HOOK_CODE, reinterpret_cast<void *>(&GuestHooks::Stop), this, kTrampolineBase,
              kTrampolineBase + kStopBytes - 1);

  uc_hook hook;
  // Every block of the guest's and the trampoline's counts for the
  // budgets: the trampoline goes where its slots say, which a guest can
  // make itself (a stub "returning" to kResume, say). The stubs' blocks
  // (each leaves for the host) and the slots' page (no code) lie above.
  uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void *>(&GuestHooks::Block), this, 1,
              kTrampolineBase + kPage - 1);
  uc_hook_add(uc_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void *>(&GuestHooks::Invalid), this, 1, 0);
  return true;
}

bool GuestMachine::MapRegion(uint32_t base, uint32_t size, uint32_t perms, std::string *error) {
  void *host = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (host == MAP_FAILED) {
    *error = "no memory for " + std::to_string(size) + " bytes of guest memory";
    return false;
  }
  // An image's parts are handed to the emulator one by one (MapPart).
  uc_err err = perms == kImagePerms ? UC_ERR_OK : uc_mem_map_ptr(uc_, base, size, perms, host);
  if (err != UC_ERR_OK) {
    munmap(host, size);
    *error = "cannot map guest memory at " + HexAddress(base) + ": " + uc_strerror(err);
    return false;
  }
  regions_[base] = Region{base, size, static_cast<uint8_t *>(host), {}};
  return true;
}

bool GuestMachine::MapWatchable(std::string *error) {
  void *host = mmap(nullptr, kWatchableSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (host == MAP_FAILED) {
    *error = "no memory for the guest's watched words";
    return false;
  }
  // Unlike a global store hook, which sends every load and store of every
  // page through the emulator's slow helpers, only this region's accesses
  // leave translated code.
  uc_err err =
      uc_mmio_map(uc_, kWatchableBase, kWatchableSize, &GuestHooks::WatchedRead, this, &GuestHooks::WatchedWrite, this);
  if (err != UC_ERR_OK) {
    munmap(host, kWatchableSize);
    *error = "cannot map the guest's watched words at " + Hex(kWatchableBase) + ": " + uc_strerror(err);
    return false;
  }
  watchableHost_ = static_cast<uint8_t *>(host);
  watchOfWord_.assign(kWatchableSize / kWatchableGranule, 0);
  regions_[kWatchableBase] = Region{kWatchableBase, kWatchableSize, watchableHost_, {}};
  return true;
}

void GuestMachine::MapPart(uint32_t addr, uint32_t size, bool read, bool write, bool execute) {
  const Region *r = RegionAt(addr);
  if (!r || size == 0 || size > r->size - (addr - r->base)) return;
  uint32_t perms = (read ? UC_PROT_READ : 0) | (write ? UC_PROT_WRITE : 0) | (execute ? UC_PROT_EXEC : 0);
  if (uc_mem_map_ptr(uc_, addr, size, perms, r->host + (addr - r->base)) == UC_ERR_OK)
    regions_[r->base].parts.emplace_back(addr, size);
}

const GuestMachine::Region *GuestMachine::RegionAt(uint32_t addr) const {
  if (lastRegion_ && addr - lastRegion_->base < lastRegion_->size) return lastRegion_;
  auto it = regions_.upper_bound(addr);
  if (it == regions_.begin()) return nullptr;
  --it;
  if (addr - it->second.base >= it->second.size) return nullptr;
  lastRegion_ = &it->second;
  return lastRegion_;
}

uint8_t *GuestMachine::Host(uint32_t addr, uint32_t len) const {
  uint32_t available = 0;
  uint8_t *at = HostFrom(addr, &available);
  return at && len <= available ? at : nullptr;
}

uint8_t *GuestMachine::HostFrom(uint32_t addr, uint32_t *available) const {
  const Region *r = RegionAt(addr);
  *available = r ? r->size - (addr - r->base) : 0;
  return r ? r->host + (addr - r->base) : nullptr;
}

uint32_t GuestMachine::GuestOf(const void *p) const {
  auto *b = static_cast<const uint8_t *>(p);
  for (const auto &[base, r] : regions_)
    if (b >= r.host && b < r.host + r.size) return base + uint32_t(b - r.host);
  return 0;
}

bool GuestMachine::String(uint32_t addr, std::string *out, size_t max) const {
  out->clear();
  const Region *r = RegionAt(addr);
  if (!r) return false;
  const uint8_t *p = r->host + (addr - r->base);
  size_t left = r->size - (addr - r->base);
  for (size_t i = 0; i < left && i <= max; ++i) {
    if (!p[i]) return true;
    out->push_back(static_cast<char>(p[i]));
  }
  return false;
}

bool GuestMachine::MapImage(uint32_t preferred, uint32_t size, uint32_t *base, uint8_t **memory, std::string *error) {
  // Never where an image was before: the emulator finds translated code
  // by address, and forgetting all of it costs far more than a move.
  auto free = [&](uint32_t at) {
    if (uint64_t(at) + size > kTrampolineBase) return false;
    for (const auto &[b, r] : regions_)
      if (at < b + r.size && b < at + size) return false;
    for (const auto &[b, n] : retired_)
      if (at < b + n && b < at + size) return false;
    return true;
  };
  auto search = [&]() -> uint32_t {
    if (free(preferred)) return preferred;
    for (uint32_t probe = kImageSearchFrom; uint64_t(probe) + size <= kTrampolineBase; probe += 0x10000)
      if (free(probe)) return probe;
    return 0;
  };
  uint32_t at = search();
  if (!at && !retired_.empty()) {
    uc_ctl(uc_, UC_CTL_WRITE(UC_CTL_TB_FLUSH, 0));
    retired_.clear();
    at = search();
  }
  if (!at) {
    *error = "no room in the guest address space for an image of " + std::to_string(size) + " bytes";
    return false;
  }
  if (!MapRegion(at, size, kImagePerms, error)) return false;
  *base = at;
  *memory = regions_[at].host;
  return true;
}

void GuestMachine::UnmapImage(uint32_t base) {
  auto it = regions_.find(base);
  if (it == regions_.end()) return;
  lastRegion_ = nullptr;
  ++unmaps_;
  retired_.emplace_back(base, it->second.size);
  for (const auto &[addr, size] : it->second.parts) uc_mem_unmap(uc_, addr, size);
  munmap(it->second.host, it->second.size);
  regions_.erase(it);
}

uint32_t GuestMachine::Alloc(uint32_t bytes, Owner owner) {
  uint32_t addr = heap_.Alloc(bytes, owner);
  if (addr) std::memset(Host(addr, heap_.SizeOf(addr)), 0, heap_.SizeOf(addr));
  return addr;
}

uint32_t GuestMachine::AllocWatchable(uint32_t bytes) {
  uint32_t addr = watchable_.Alloc(bytes, kHostsBlock);
  if (addr) std::memset(Host(addr, watchable_.SizeOf(addr)), 0, watchable_.SizeOf(addr));
  return addr;
}

bool GuestMachine::Free(uint32_t addr) { return heap_.Free(addr) || watchable_.Free(addr); }

GuestMachine::Owner GuestMachine::BlockOwner(uint32_t addr) const {
  return heap_.Contains(addr) ? heap_.OwnerOf(addr) : watchable_.OwnerOf(addr);
}

uint32_t GuestMachine::AllocReadOnly(uint32_t bytes) {
  uint32_t size = (bytes + 15) & ~15u;
  if (bytes > kReadOnlySize || size > kReadOnlyBase + kReadOnlySize - readOnlyTop_) return 0;
  uint32_t addr = readOnlyTop_;
  readOnlyTop_ += size;
  return addr;
}

std::string GuestMachine::OverTime() {
  if (!clocksStarted_) {
    cpuStart_ = CpuSeconds();
    wallStart_ = WallSeconds();
    clocksStarted_ = true;
    return "";
  }
  double cpu = CpuSeconds() - cpuStart_, wall = WallSeconds() - wallStart_;
  if (cpu <= kGuestCpuSeconds && wall <= kGuestWallSeconds) return "";
  char b[160];
  snprintf(b, sizeof b,
           "ran %.1f s of processor time (%.1f s on the clock) without returning; the budget is %.0f s (%.0f s)", cpu,
           wall, kGuestCpuSeconds, kGuestWallSeconds);
  return b;
}

/* ---- Stubs ---------------------------------------------------------------- */

uint32_t GuestMachine::Args::operator[](int i) const {
  uint32_t v = 0;
  const uint8_t *p = m_.Host(esp_ + 4 + 4 * uint32_t(i), 4);
  if (!p) {
    const_cast<GuestMachine &>(m_).Abort("a stub's argument " + std::to_string(i) + " lies past the guest stack");
    return 0;
  }
  std::memcpy(&v, p, 4);
  return v;
}

uint32_t GuestMachine::Args::returnAddress() const {
  uint32_t v = 0;
  if (const uint8_t *p = m_.Host(esp_, 4)) std::memcpy(&v, p, 4);
  return v;
}

uint32_t GuestMachine::AddStub(const std::string &name, int argWords, StubHandler handler) {
  if (stubs_.size() >= kStubCount) return 0;
  stubs_.push_back(Stub{name, argWords, std::move(handler)});
  return kStubBase + uint32_t(stubs_.size() - 1) * kStubSlot;
}

std::string GuestMachine::StubName(uint32_t addr) const {
  if (addr < kStubBase || (addr - kStubBase) % kStubSlot) return "";
  size_t i = (addr - kStubBase) / kStubSlot;
  return i < stubs_.size() ? stubs_[i].name : "";
}

void GuestMachine::Abort(const std::string &why) {
  if (abort_.empty()) abort_ = why;
}

/* ---- Calls ---------------------------------------------------------------- */

std::string GuestMachine::Where(uint32_t eip) const {
  std::string stub = StubName(eip);
  if (!stub.empty()) return HexAddress(eip) + " (" + stub + ")";
  return HexAddress(eip);
}

bool GuestMachine::Call(uint32_t target, std::initializer_list<uint32_t> args, bool returnsDouble, Result *result,
                        std::string *error) {
  // A call from the host starts afresh, in the state a Windows thread
  // starts with (kEnterThread), whatever the last call left. A callback
  // inside a stub's handler goes on in the state its caller has, as a call
  // on one thread does, below the stack of the run that called the stub;
  // that run gets back its EBP, EBX, ESI and EDI when the handler returns
  // (kResumeKept).
  uint32_t callerEsp = depth_ == 0 ? kThreadStackTop : stubEsp_;
  if (depth_ == 0) {
    blocks_ = 0;
    callsOut_ = 0;
    clocksStarted_ = false;
  }
  uint32_t esp = callerEsp - 64;  // room past the caller's red zone
  esp &= ~15u;
  uint32_t stopEsp = esp;
  esp -= 4 * uint32_t(args.size()) + 4;
  uint8_t *stack = Host(esp, 4 * uint32_t(args.size()) + 4);
  // Where kEnterNested keeps the caller's registers, in guest memory like
  // the frame below it (the caller's ESP is the guest's to choose).
  const uint8_t *kept = Host(stopEsp, sizeof(Frame::kept));
  if (!stack || !kept || esp < kStackBase + 0x1000) {
    *error = "the guest stack is exhausted (callbacks nested too deep)";
    return false;
  }
  uint32_t ret = returnsDouble ? kStoreDouble : kReturnStore;
  std::memcpy(stack, &ret, 4);
  if (args.size()) std::memcpy(stack + 4, args.begin(), 4 * args.size());
  PutSlot(kSlotEsp, esp);
  PutSlot(kSlotTarget, target);
  PutSlot(kSlotStop, stopEsp);

  ++depth_;
  uint32_t eax = 0;
  bool ok = Run(depth_ == 1 ? kEnterThread : kEnterNested, stopEsp, &eax, error);
  --depth_;
  if (depth_ == 0) blocksRun_ += blocks_;
  if (ok) {
    result->eax = eax;
    if (returnsDouble) std::memcpy(&result->st0, slots_, 8);
  }
  if (depth_ > 0) {
    // Its caller's registers, from where kEnterNested kept them; the first
    // callback of a handler's keeps them as they were at the stub.
    stubEsp_ = callerEsp;
    Frame &caller = frames_[size_t(depth_)];
    if (!caller.keptSet) {
      std::memcpy(caller.kept, kept, sizeof caller.kept);
      caller.keptSet = true;
    }
  }
  return ok;
}

uint32_t GuestMachine::Slot(uint32_t slot) const {
  uint32_t v;
  std::memcpy(&v, slots_ + (slot - kResultSlot), 4);
  return v;
}

void GuestMachine::PutSlot(uint32_t slot, uint32_t value) { std::memcpy(slots_ + (slot - kResultSlot), &value, 4); }

bool GuestMachine::Run(uint32_t begin, uint32_t stopEsp, uint32_t *eax, std::string *error) {
  const size_t level = size_t(depth_);
  if (frames_.size() <= level) frames_.resize(level + 1);
  frames_[level].keptSet = false;
  uint32_t eip = begin;
  for (;;) {
    fault_.clear();
    abort_.clear();
    ++entries_;
    PutSlot(kSlotOutEsp, 0);
    uc_err err = uc_emu_start(uc_, eip, kNever, 0, 0);
    uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
    if (!fault_.empty() || err != UC_ERR_OK) {
      *error = !fault_.empty() ? fault_ : std::string(uc_strerror(err)) + " at " + Where(eip);
      return false;
    }
    // EAX and ESP as the exit stored them, or as they are after a jump
    // straight to a stop.
    uint32_t outEax = Slot(kSlotOutEax), esp = Slot(kSlotOutEsp);
    if (esp == 0) {
      uc_reg_read(uc_, UC_X86_REG_EAX, &outEax);
      uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
    }
    if (eip == kReturn || eip == kEndDouble) {
      if (esp != stopEsp) {
        int32_t off = int32_t(esp - stopEsp);
        *error = "returned with its stack moved by " + std::to_string(off) +
                 " bytes (called with the wrong number of arguments, or not stdcall)";
        return false;
      }
      *eax = outEax;
      return true;
    }
    uint32_t index = outEax;
    if (eip != kStubExit || index >= stubs_.size()) {
      *error = "stopped at " + Where(eip) + ", neither a stub nor a return";
      return false;
    }
    Stub &stub = stubs_[index];
    ++stubCalls_;
    stubEsp_ = esp;
    Args args(*this, esp);
    uint32_t ret = args.returnAddress();
    uint32_t result = stub.handler(*this, args);
    // Time the host spent serving the call counts as the guest's.
    if (++callsOut_ % kGuestClockCalls == 0 && abort_.empty() && fault_.empty()) abort_ = OverTime();
    if (!abort_.empty() || !fault_.empty()) {
      *error = (!abort_.empty() ? abort_ : fault_) + " (in " + stub.name + ", called from " + Where(ret) + ")";
      return false;
    }
    PutSlot(kSlotEsp, esp + 4 + (stub.argWords > 0 ? 4 * uint32_t(stub.argWords) : 0));
    PutSlot(kSlotEax, result);
    PutSlot(kSlotTarget, ret);
    eip = kResume;
    Frame &frame = frames_[level];
    if (frame.keptSet) {
      for (int i = 0; i < 4; ++i) PutSlot(kSlotKept + 4 * uint32_t(i), frame.kept[i]);
      frame.keptSet = false;
      eip = kResumeKept;
    }
  }
}

/* ---- Watching stores -------------------------------------------------------- */

void GuestMachine::CountStores(bool on) {
  if (on && !storeHook_) {
    EmulatorStoresAllTakeHelper(true);
    uc_hook hook = 0;
    if (uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void *>(&GuestHooks::Store), this, 1, 0) ==
        UC_ERR_OK)
      storeHook_ = hook;
    else
      EmulatorStoresAllTakeHelper(false);
  } else if (!on && storeHook_) {
    uc_hook_del(uc_, storeHook_);
    storeHook_ = 0;
    EmulatorStoresAllTakeHelper(false);
  }
}

int GuestMachine::WatchWrites(uint32_t addr, uint32_t size, WriteHandler handler) {
  if (!size || !watchable_.Contains(addr) || size > kWatchableBase + kWatchableSize - addr) return 0;
  int id = nextWatch_++;
  watches_[id] = Watch{addr, size, std::move(handler)};
  for (uint32_t word = (addr - kWatchableBase) / kWatchableGranule;
       word <= (addr + size - 1 - kWatchableBase) / kWatchableGranule; ++word)
    watchOfWord_[word] = id;
  return id;
}

void GuestMachine::Unwatch(int id) {
  auto it = watches_.find(id);
  if (it == watches_.end()) return;
  for (uint32_t word = (it->second.addr - kWatchableBase) / kWatchableGranule;
       word <= (it->second.addr + it->second.size - 1 - kWatchableBase) / kWatchableGranule; ++word)
    if (watchOfWord_[word] == id) watchOfWord_[word] = 0;
  watches_.erase(it);
}
