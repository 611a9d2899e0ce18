/* write_watch_platform.h - the seam between the write watch's portable part
 * (write_watch.cpp) and the one platform file the build compiles beside it:
 * write_watch_hooked.cpp (the native modules call a hook before each store),
 * write_watch_linux.cpp (mprotect, SIGSEGV, SIGTRAP), write_watch_win32.cpp
 * (VirtualProtect, a vectored exception handler) or write_watch_plain.cpp
 * (no watching: plain words). Private to core.
 *
 * The platform file sees a store about to be made (a fault, or a hook) and
 * calls the portable part to open a step, then calls it again once the store
 * is made (the trap after one instruction, or the next hook); the portable
 * part keeps the pages, the log and the order of a step. */
#ifndef GAUGE_HOST_WRITE_WATCH_PLATFORM_H
#define GAUGE_HOST_WRITE_WATCH_PLATFORM_H

#include <cstddef>
#include <string>

/* What each platform file defines. */
namespace watch_platform {

/* A watched word and the guard bytes after it that show a store reaching
 * past it (the widest x86 store is 64 bytes): what a page holds at least. */
constexpr size_t kWordAndGuardBytes = 64;

/* Sets the fault handlers up; called once, before the first page. Returns
 * the page size, or 0 when watching cannot work here, with the reason in
 * `why`. */
size_t Install(std::string &why);
/* Whether this platform has a watch at all, so that its absence is news. */
extern const bool kExpected;
/* A fresh read-write page of `size` bytes, or null. A platform that needs
 * no protection (the hooks) hands out smaller "pages" of its own. */
void *NewPage(size_t size);
void FreePage(void *page, size_t size);
bool Protect(void *page, size_t size, bool writable);

}  // namespace watch_platform

/* What the platform's handlers call (write_watch.cpp). Both may run inside
 * a fault handler and touch only plain data. */
namespace watch_step {

/* A store is about to be made at `address` (it faulted, or its hook came).
 * True when it is on a watched page: the page is now open, and a fault
 * handler sets the trap flag so that exactly the one instruction runs.
 * False: not ours, pass the fault on. A step still open is closed first. */
bool Begin(const void *address);
/* The store of the open step has been made (the trap after one
 * instruction came, or the next hook). True when a step was open: the
 * store is noted and the page shut again, and a fault handler clears the
 * trap flag. False: not ours, or already closed by a drain or the host's
 * own store. */
bool End();

}  // namespace watch_step

#endif
