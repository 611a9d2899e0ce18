/* write_watch_hooked.cpp - the write watch where the native modules are
 * built with store hooks (clang's -fsanitize-coverage=func,trace-stores,
 * set for them by cmake/GaugeModule.cmake): the compiler puts a call to
 * __sanitizer_cov_storeN(address) before every store the module makes, and
 * this file defines those calls. No signal, no change of protection: a
 * watched store costs two calls into write_watch.cpp, a store elsewhere one
 * comparison.
 *
 * The hook comes before its store, so the value is read later: a hook whose
 * address is a watched word opens a step, and the next hook (the store has
 * been made by then) or the host's next drain or store closes it, reading
 * what the word holds. Every store is closed before the next one is looked
 * at, so the log keeps the modules' order exactly.
 *
 * The words need no page of their own here, only their guard: they sit in
 * slots of one static block, which is all the hooks compare with. Code built
 * without the hooks (the host, the stand-in platform) stores unseen. The
 * executables that load modules export the hooks (host/core/CMakeLists.txt),
 * so that a module's calls find them. */
#include <cstddef>
#include <cstdint>

#include "write_watch.h"
#include "write_watch_platform.h"

namespace {

const size_t kSlotBytes = watch_platform::kWordAndGuardBytes;
const size_t kSlots = WatchedWords::kMaxPages;

alignas(kSlotBytes) unsigned char slots[kSlots][kSlotBytes];
bool slotUsed[kSlots];
/* A step Begin opened whose store is made once the next hook comes. A
 * drain may have closed it meanwhile; End then says so, and nothing more. */
bool stepOpen;

inline void BeforeStore(const void *address) {
  if (stepOpen) {
    watch_step::End();
    stepOpen = false;
  }
  // One unsigned comparison: below the block wraps around to a large offset.
  if (uintptr_t(address) - uintptr_t(slots) < sizeof slots) stepOpen = watch_step::Begin(address);
}

}  // namespace

const bool watch_platform::kExpected = true;

size_t watch_platform::Install(std::string &) { return kSlotBytes; }

void *watch_platform::NewPage(size_t size) {
  if (size > kSlotBytes) return nullptr;
  for (size_t i = 0; i < kSlots; ++i)
    if (!slotUsed[i]) {
      slotUsed[i] = true;
      return slots[i];
    }
  return nullptr;
}

void watch_platform::FreePage(void *page, size_t) {
  for (size_t i = 0; i < kSlots; ++i)
    if (page == slots[i]) slotUsed[i] = false;
}

/* The words stay writable: the hooks see the stores before they are made. */
bool watch_platform::Protect(void *, size_t, bool) { return true; }

/* What an instrumented module calls before each store of 1 to 16 bytes. */
extern "C" {
void __sanitizer_cov_store1(void *address) { BeforeStore(address); }
void __sanitizer_cov_store2(void *address) { BeforeStore(address); }
void __sanitizer_cov_store4(void *address) { BeforeStore(address); }
void __sanitizer_cov_store8(void *address) { BeforeStore(address); }
void __sanitizer_cov_store16(void *address) { BeforeStore(address); }
}
