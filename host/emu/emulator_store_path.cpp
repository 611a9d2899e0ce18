/* emulator_store_path.cpp - a guest store without the emulator's page
 * bookkeeping.
 *
 * Unicorn 2.0.1 keeps no dirty bits, so every store into guest memory
 * takes its slow helper. The helper asks whether the store wrote over
 * translated code, and before asking, gathers the pages it would lock into
 * a collection: a tree made and destroyed, two or three allocations and a
 * page look-up for each store, about 230 of the radio's instructions a
 * store. The library runs on one thread and that version locks no page: the
 * collection is bookkeeping alone, read by nothing but the function that
 * frees it.
 *
 * The library calls both functions through its own symbol table, so the
 * program's definitions below take their place: one empty collection,
 * handed out and taken back. The check for code written over is still the
 * library's own. Any other version of the library gets its own functions
 * back (RTLD_NEXT), since its collection may mean more. */
#include "emulator_store_path.h"

#include <dlfcn.h>
#include <unicorn/unicorn.h>

#include <cstdint>

extern "C" {
struct page_collection;
// The library's types: uc_struct *, tb_page_addr_t (a 64-bit address).
using CollectionLock = page_collection *(*)(void *, uint64_t, uint64_t);
using CollectionUnlock = void (*)(page_collection *);
__attribute__((visibility("default"))) page_collection *page_collection_lock_x86_64(void *uc, uint64_t start,
                                                                                    uint64_t end);
__attribute__((visibility("default"))) void page_collection_unlock_x86_64(page_collection *set);
}

namespace {

// The version whose collection is bookkeeping alone: 2.0.1, any extra.
const unsigned kBookkeepingOnlyVersion = 0x020001;

/* Decided once, at the first call of either function or of
 * EmulatorStoresSkipBookkeeping (the machine asks before it opens the
 * emulator): every later store tests one word. */
enum class Decision { kUndecided, kSkip, kForward };
Decision decision = Decision::kUndecided;
CollectionLock libraryLock = nullptr;
CollectionUnlock libraryUnlock = nullptr;

void Decide() {
  if ((uc_version(nullptr, nullptr) >> 8) == kBookkeepingOnlyVersion) {
    decision = Decision::kSkip;
    return;
  }
  libraryLock = reinterpret_cast<CollectionLock>(dlsym(RTLD_NEXT, "page_collection_lock_x86_64"));
  libraryUnlock = reinterpret_cast<CollectionUnlock>(dlsym(RTLD_NEXT, "page_collection_unlock_x86_64"));
  decision = Decision::kForward;
}

inline bool Skip() {
  if (__builtin_expect(decision == Decision::kUndecided, 0)) Decide();
  return decision == Decision::kSkip;
}

/* What the library's structure holds (a tree and its greatest entry), both
 * empty: never read, as nothing but the unlock below reads a collection. */
struct {
  void *tree = nullptr, *max = nullptr;
} theEmptyCollection;

}  // namespace

page_collection *page_collection_lock_x86_64(void *uc, uint64_t start, uint64_t end) {
  if (Skip()) return reinterpret_cast<page_collection *>(&theEmptyCollection);
  return libraryLock(uc, start, end);
}

void page_collection_unlock_x86_64(page_collection *set) {
  if (!Skip()) libraryUnlock(set);
}

bool EmulatorStoresSkipBookkeeping() { return Skip(); }
