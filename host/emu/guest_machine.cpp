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
/* In the trampoline page: a return here ends a call; a return to kStoreDouble
 * stores the x87 result to kResultSlot and then ends the call at kEndDouble.
 * The slot is the guest's to write, and that cannot change a result: the
 * store writes all 8 bytes, and no guest instruction runs between it and
 * the host's read (the run stops at kEndDouble before its jump runs, and
 * the host reads before it resumes anything). */
const uint32_t kReturn = kTrampolineBase;
const uint32_t kStoreDouble = kTrampolineBase + 0x10;
const uint32_t kEndDouble = kStoreDouble + 6;
/* Every stub loads its number into EAX and jumps here. */
const uint32_t kStubExit = kTrampolineBase + 0x20;
/* The emulator's own end address: 0, never mapped, and the one address
 * whose translated code the emulator does not drop after every run. */
const uint32_t kNever = 0;
const uint32_t kResultSlot = kTrampolineBase + kPage;
const uint32_t kImageSearchFrom = 0x10000000;
/* Marks an image's region: its parts are mapped one by one. */
const uint32_t kImagePerms = 0x80000000u;

/* The processor state a Windows thread starts with, and so the state the
 * simulator's thread is in when it calls a gauge. The emulator's own start
 * differs: its x87 control word reads 0, which a module's float-to-integer
 * sequence (store the word, set truncation, restore) turned into single
 * precision for every later result. */
const uint16_t kThreadFpuControl = 0x027F;  // 53-bit precision, round to nearest, every exception masked
const uint16_t kFpuStatusClear = 0;         // no exception flags, stack top 0
const uint16_t kFpuTagsEmpty = 0xFFFF;      // all eight registers empty
const uint32_t kThreadMxcsr = 0x1F80;       // round to nearest, every exception masked
const uint32_t kThreadEflags = 0x202;       // interrupts on; direction flag clear
/* Where a call from the host starts its stack, and what the registers a
 * call keeps (EBP, EBX, ESI, EDI) hold then: the same at every call. */
const uint32_t kThreadStackTop = kStackBase + kStackSize - 16;
const uint32_t kThreadKeptRegisters = 0;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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
  uint8_t *stubs = Host(kStubBase, kStubCount * kStubSlot);
  std::memset(stubs, 0xF4, kStubCount * kStubSlot);
  for (uint32_t i = 0; i < kStubCount; ++i) {
    uint8_t *slot = stubs + i * kStubSlot;
    int32_t jump = int32_t(kStubExit - (kStubBase + i * kStubSlot + 10));
    slot[0] = 0xB8;  // mov eax, i
    std::memcpy(slot + 1, &i, 4);
    slot[5] = 0xE9;  // jmp kStubExit
    std::memcpy(slot + 6, &jump, 4);
  }
  uint8_t *t = Host(kTrampolineBase, kPage);
  std::memset(t, 0xF4, kPage);
  const uint8_t fstp[] = {0xDD,
                          0x1D,
                          uint8_t(kResultSlot),
                          uint8_t(kResultSlot >> 8),
                          uint8_t(kResultSlot >> 16),
                          uint8_t(kResultSlot >> 24)};  // fstp qword [kResultSlot]
  std::memcpy(t + (kStoreDouble - kTrampolineBase), fstp, sizeof fstp);

  // A run stops at kReturn, kEndDouble and kStubExit, each a jump to
  // itself, by a code hook on the trampoline's few bytes. Not the
  // emulator's exit list: it drops the code translated at every exit after
  // every run, which made each entry cost a translation.
  for (uint32_t at : {kReturn, kEndDouble, kStubExit}) {
    t[at - kTrampolineBase] = 0xEB;  // jmp $
    t[at - kTrampolineBase + 1] = 0xFE;
  }
  uc_hook stop;
  uc_hook_add(uc_, &stop, UC_HOOK_CODE, reinterpret_cast<void *>(&GuestHooks::Stop), this, kTrampolineBase,
              kTrampolineBase + 0x3F);

  uc_hook hook;
  uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void *>(&GuestHooks::Block), this, 1, 0);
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
  // A callback inside a stub's handler runs below the stack of the run
  // that called the stub, and the registers a call keeps come back
  // afterwards; ESP, EAX and EIP that run's own loop sets again when the
  // handler returns. A call from the host starts afresh (EnterAsThread).
  int kept[] = {UC_X86_REG_EBP, UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI};
  uint32_t saved[4];
  void *savedPtrs[4];
  for (int i = 0; i < 4; ++i) savedPtrs[i] = &saved[i];
  uint32_t callerEsp = kThreadStackTop;
  if (depth_ == 0) {
    blocks_ = 0;
    callsOut_ = 0;
    clocksStarted_ = false;
  } else {
    uc_reg_read(uc_, UC_X86_REG_ESP, &callerEsp);
    uc_reg_read_batch(uc_, kept, savedPtrs, 4);
  }

  uint32_t esp = callerEsp - 64;  // room past the caller's red zone
  esp &= ~15u;
  uint32_t stopEsp = esp;
  esp -= 4 * uint32_t(args.size()) + 4;
  uint8_t *stack = Host(esp, 4 * uint32_t(args.size()) + 4);
  if (!stack || esp < kStackBase + 0x1000) {
    *error = "the guest stack is exhausted (callbacks nested too deep)";
    return false;
  }
  uint32_t ret = returnsDouble ? kStoreDouble : kReturn;
  std::memcpy(stack, &ret, 4);
  if (args.size()) std::memcpy(stack + 4, args.begin(), 4 * args.size());
  // A call from the host starts as the simulator's thread would call it,
  // whatever the last call left; a callback inside a stub's handler goes on
  // in the state its caller has, as a call on one thread does.
  if (depth_ == 0)
    EnterAsThread(esp);
  else
    uc_reg_write(uc_, UC_X86_REG_ESP, &esp);

  ++depth_;
  bool ok = Run(target, stopEsp, error);
  --depth_;
  if (depth_ == 0) blocksRun_ += blocks_;
  if (ok) {
    uc_reg_read(uc_, UC_X86_REG_EAX, &result->eax);
    if (returnsDouble) std::memcpy(&result->st0, Host(kResultSlot, 8), 8);
  }
  if (depth_ > 0) uc_reg_write_batch(uc_, kept, savedPtrs, 4);
  return ok;
}

void GuestMachine::EnterAsThread(uint32_t esp) {
  uint32_t fpuControl = kThreadFpuControl, fpuStatus = kFpuStatusClear, fpuTags = kFpuTagsEmpty;
  uint32_t mxcsr = kThreadMxcsr, eflags = kThreadEflags, kept = kThreadKeptRegisters;
  int regs[] = {UC_X86_REG_FPCW, UC_X86_REG_FPSW, UC_X86_REG_FPTAG, UC_X86_REG_MXCSR, UC_X86_REG_EFLAGS,
                UC_X86_REG_ESP,  UC_X86_REG_EBP,  UC_X86_REG_EBX,   UC_X86_REG_ESI,   UC_X86_REG_EDI};
  void *values[] = {&fpuControl, &fpuStatus, &fpuTags, &mxcsr, &eflags, &esp, &kept, &kept, &kept, &kept};
  uc_reg_write_batch(uc_, regs, values, 10);
}

bool GuestMachine::Run(uint32_t begin, uint32_t stopEsp, std::string *error) {
  uint32_t eip = begin;
  for (;;) {
    fault_.clear();
    abort_.clear();
    ++entries_;
    uc_err err = uc_emu_start(uc_, eip, kNever, 0, 0);
    uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
    if (!fault_.empty() || err != UC_ERR_OK) {
      *error = !fault_.empty() ? fault_ : std::string(uc_strerror(err)) + " at " + Where(eip);
      return false;
    }
    if (eip == kReturn || eip == kEndDouble) {
      uint32_t esp;
      uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
      if (esp != stopEsp) {
        int32_t off = int32_t(esp - stopEsp);
        *error = "returned with its stack moved by " + std::to_string(off) +
                 " bytes (called with the wrong number of arguments, or not stdcall)";
        return false;
      }
      return true;
    }
    uint32_t index;
    uc_reg_read(uc_, UC_X86_REG_EAX, &index);
    if (eip != kStubExit || index >= stubs_.size()) {
      *error = "stopped at " + Where(eip) + ", neither a stub nor a return";
      return false;
    }
    Stub &stub = stubs_[index];
    ++stubCalls_;
    uint32_t esp;
    uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
    Args args(*this, esp);
    uint32_t ret = args.returnAddress();
    uint32_t eax = stub.handler(*this, args);
    // Time the host spent serving the call counts as the guest's.
    if (++callsOut_ % kGuestClockCalls == 0 && abort_.empty() && fault_.empty()) abort_ = OverTime();
    if (!abort_.empty() || !fault_.empty()) {
      *error = (!abort_.empty() ? abort_ : fault_) + " (in " + stub.name + ", called from " + Where(ret) + ")";
      return false;
    }
    esp += 4 + (stub.argWords > 0 ? 4 * uint32_t(stub.argWords) : 0);
    uc_reg_write(uc_, UC_X86_REG_ESP, &esp);
    uc_reg_write(uc_, UC_X86_REG_EAX, &eax);
    eip = ret;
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
