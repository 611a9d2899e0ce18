/* emulator_store_path.cpp - guest stores without the emulator's slow path
 * where no translated code can be hit.
 *
 * Unicorn 2.0.1 keeps no dirty bits: every writable page it puts in its
 * TLB is marked "not dirty", so every store into guest memory leaves the
 * translated code for a slow helper, which asks whether the store wrote
 * over translated code. The library calls the functions below through its
 * own symbol table, so the program's definitions take their place:
 *
 * - The page collection. Before asking, the helper gathers the pages it
 *   would lock into a collection: a tree made and destroyed, two or three
 *   allocations and a page look-up for each store. The library runs on one
 *   thread and that version locks no page: the collection is bookkeeping
 *   alone, read by nothing but the function that frees it. Here it is one
 *   empty collection, handed out and taken back.
 * - The dirty bits the library left out, kept per page of the emulator's
 *   memory as the emulator it comes from keeps them. A page the emulator
 *   has translated code from is a code page, from the moment the code is
 *   linked in (tlb_protect_code, which also marks the page's TLB entries
 *   again). A TLB entry for any other page the guest may write is set dirty
 *   as it is filled (tlb_set_page_with_attrs), and a store to it is a plain
 *   store inside the translated code. A store to a code page, or to a page
 *   the guest may not write, still takes the helper, whose checks are the
 *   library's own. A page stays a code page once it was one, as the
 *   library keeps what it translated from memory mapped again at the same
 *   place: slower, never wrong.
 *
 * Any other version of the library gets its own functions back
 * (RTLD_NEXT): its structures may differ. */
#include "emulator_store_path.h"

#include <dlfcn.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <vector>

extern "C" {
struct page_collection;
// The library's types: uc_struct *, CPUState *, tb_page_addr_t and
// ram_addr_t (64-bit addresses), MemTxAttrs (32 bits of flags).
using CollectionLock = page_collection *(*)(void *, uint64_t, uint64_t);
using CollectionUnlock = void (*)(page_collection *);
using ProtectCode = void (*)(void *, uint64_t);
using SetTlbPage = void (*)(void *, uint64_t, uint64_t, uint32_t, int, int, uint64_t);
using SetTlbDirty = void (*)(void *, uint64_t);
using ResetTlbDirty = void (*)(void *, uint64_t, uint64_t);
using RamHost = void *(*)(void *, void *, uint64_t);
using RamOfHost = uint64_t (*)(void *, const void *);
using FlushTlb = void (*)(void *);
#define STORE_PATH_EXPORT __attribute__((visibility("default")))
STORE_PATH_EXPORT page_collection *page_collection_lock_x86_64(void *uc, uint64_t start, uint64_t end);
STORE_PATH_EXPORT void page_collection_unlock_x86_64(page_collection *set);
STORE_PATH_EXPORT void tlb_protect_code_x86_64(void *uc, uint64_t ramAddr);
STORE_PATH_EXPORT void tlb_set_page_with_attrs_x86_64(void *cpu, uint64_t vaddr, uint64_t paddr, uint32_t attrs,
                                                      int prot, int mmuIndex, uint64_t size);
}

namespace {

// The version whose collection is bookkeeping alone and whose dirty bits
// are left out: 2.0.1, any extra.
const unsigned kKnownVersion = 0x020001;
const uint64_t kPageBits = 12, kPageSize = uint64_t(1) << kPageBits;
const int kPageWrite = 2;  // the library's protection bit for a writable page

/* Decided once, at the first call of any function here or of
 * EmulatorStoresSkipBookkeeping (the machine asks before it opens the
 * emulator): every later call tests one word. */
enum class Decision { kUndecided, kSkip, kForward };
Decision decision = Decision::kUndecided;

struct Library {
  CollectionLock lock = nullptr;
  CollectionUnlock unlock = nullptr;
  ProtectCode protectCode = nullptr;
  SetTlbPage setTlbPage = nullptr;
  SetTlbDirty setTlbDirty = nullptr;
  ResetTlbDirty resetTlbDirty = nullptr;
  RamHost ramHost = nullptr;
  RamOfHost ramOfHost = nullptr;
  FlushTlb flushTlb = nullptr;
} library;

/* The dirty bits, for the one engine followed (EmulatorStoresFollow): which
 * pages of the emulator's memory hold translated code. */
struct Followed {
  uc_engine *uc = nullptr;
  void *cpu = nullptr;  // the emulator's one processor, seen at its first TLB fill
  HostOfGuest hostOf = nullptr;
  void *context = nullptr;
  bool hooked = false;          // a store hook is set: every store goes to the helper, which calls it
  std::vector<bool> codePages;  // by page of the emulator's memory (ram_addr_t)

  bool IsCode(uint64_t ram) const { return (ram >> kPageBits) < codePages.size() && codePages[ram >> kPageBits]; }
  void SetCode(uint64_t ram) {
    uint64_t page = ram >> kPageBits;
    if (page >= codePages.size()) codePages.resize(page + 1, false);
    codePages[page] = true;
  }
} followed;

/* Whether the guest may write at `paddr`, by the emulator's own map: its
 * TLB marks every page of memory writable and leaves the protection to the
 * slow helper. */
bool GuestMayWrite(uc_engine *uc, uint64_t paddr) {
  uc_mem_region *regions = nullptr;
  uint32_t count = 0;
  if (uc_mem_regions(uc, &regions, &count) != UC_ERR_OK) return false;
  bool writable = false;
  for (uint32_t i = 0; i < count; ++i)
    if (paddr >= regions[i].begin && paddr <= regions[i].end) writable = (regions[i].perms & UC_PROT_WRITE) != 0;
  uc_free(regions);
  return writable;
}

template <typename F>
void Find(F *f, const char *name) {
  *f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Decide() {
  Find(&library.protectCode, "tlb_protect_code_x86_64");
  Find(&library.setTlbPage, "tlb_set_page_with_attrs_x86_64");
  if ((uc_version(nullptr, nullptr) >> 8) == kKnownVersion) {
    Find(&library.setTlbDirty, "tlb_set_dirty_x86_64");
    Find(&library.resetTlbDirty, "tlb_reset_dirty_x86_64");
    Find(&library.ramHost, "qemu_map_ram_ptr_x86_64");
    Find(&library.ramOfHost, "qemu_ram_addr_from_host_x86_64");
    Find(&library.flushTlb, "tlb_flush_x86_64");
    decision = Decision::kSkip;
    return;
  }
  Find(&library.lock, "page_collection_lock_x86_64");
  Find(&library.unlock, "page_collection_unlock_x86_64");
  decision = Decision::kForward;
}

inline bool Skip() {
  if (__builtin_expect(decision == Decision::kUndecided, 0)) Decide();
  return decision == Decision::kSkip;
}

/* True when stores to pages without code skip the slow helper. */
bool KeepsDirtyBits() { return Skip() && followed.uc; }

/* What the library's structure holds (a tree and its greatest entry), both
 * empty: never read, as nothing but the unlock below reads a collection. */
struct {
  void *tree = nullptr, *max = nullptr;
} theEmptyCollection;

}  // namespace

page_collection *page_collection_lock_x86_64(void *uc, uint64_t start, uint64_t end) {
  if (Skip()) return reinterpret_cast<page_collection *>(&theEmptyCollection);
  return library.lock(uc, start, end);
}

void page_collection_unlock_x86_64(page_collection *set) {
  if (!Skip()) library.unlock(set);
}

/* The first code translated from a page: from now on its stores take the
 * helper, including through TLB entries already set dirty. */
void tlb_protect_code_x86_64(void *uc, uint64_t ramAddr) {
  library.protectCode(uc, ramAddr);
  if (!KeepsDirtyBits() || uc != followed.uc) return;
  uint64_t page = ramAddr & ~(kPageSize - 1);
  followed.SetCode(page);
  void *host = library.ramHost(uc, nullptr, page);
  if (followed.cpu && host) library.resetTlbDirty(followed.cpu, reinterpret_cast<uintptr_t>(host), kPageSize);
}

void tlb_set_page_with_attrs_x86_64(void *cpu, uint64_t vaddr, uint64_t paddr, uint32_t attrs, int prot, int mmuIndex,
                                    uint64_t size) {
  library.setTlbPage(cpu, vaddr, paddr, attrs, prot, mmuIndex, size);
  if (!KeepsDirtyBits() || followed.hooked || !(prot & kPageWrite) || paddr >> 32) return;
  if (!followed.cpu) followed.cpu = cpu;
  if (cpu != followed.cpu || !GuestMayWrite(followed.uc, paddr)) return;
  const void *host = followed.hostOf(followed.context, uint32_t(paddr));
  if (!host) return;
  uint64_t ram = library.ramOfHost(followed.uc, host);
  if (ram == ~uint64_t(0) || followed.IsCode(ram)) return;
  library.setTlbDirty(cpu, vaddr);
}

bool EmulatorStoresSkipBookkeeping() { return Skip(); }

bool EmulatorStoresFollow(uc_engine *uc, HostOfGuest hostOf, void *context) {
  if (!Skip() || followed.uc || !library.protectCode || !library.setTlbPage || !library.setTlbDirty ||
      !library.resetTlbDirty || !library.ramHost || !library.ramOfHost || !library.flushTlb)
    return false;
  followed.hostOf = hostOf;
  followed.context = context;
  followed.uc = uc;
  return true;
}

void EmulatorStoresAllTakeHelper(bool on) {
  if (!KeepsDirtyBits() || followed.hooked == on) return;
  followed.hooked = on;
  // Every entry is filled again, dirty or not as the hook now wants.
  if (followed.cpu) library.flushTlb(followed.cpu);
}
