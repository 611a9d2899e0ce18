/* write_watch_platform.h - the seam between the write watch's portable part
 * (write_watch.cpp) and the one platform file the build compiles beside it:
 * write_watch_linux.cpp (mprotect, SIGSEGV, SIGTRAP), write_watch_win32.cpp
 * (VirtualProtect, a vectored exception handler) or write_watch_plain.cpp
 * (no watching: plain words). Private to core.
 *
 * The platform file catches the two faults and calls the portable part;
 * the portable part keeps the pages, the log and the order of a step. */
#ifndef GAUGE_HOST_WRITE_WATCH_PLATFORM_H
#define GAUGE_HOST_WRITE_WATCH_PLATFORM_H

#include <cstddef>
#include <string>

/* What each platform file defines. */
namespace watch_platform {

/* Sets the fault handlers up; called once, before the first page. Returns
 * the page size, or 0 when watching cannot work here, with the reason in
 * `why`. */
size_t Install(std::string &why);
/* Whether this platform has a watch at all, so that its absence is news. */
extern const bool kExpected;
/* A fresh read-write page of `size` bytes, or null. */
void *NewPage(size_t size);
void FreePage(void *page, size_t size);
bool Protect(void *page, size_t size, bool writable);

}  // namespace watch_platform

/* What the platform's handlers call (write_watch.cpp). Both run inside a
 * fault handler and touch only plain data. */
namespace watch_step {

/* A store faulted at `address`. True when it is on a watched page: the
 * page is now open, and the handler sets the trap flag so that exactly the
 * one instruction runs. False: not ours, pass the fault on. */
bool Begin(const void *address);
/* The trap after one instruction came. True when a step was open: the
 * store is noted and the page shut again, and the handler clears the trap
 * flag. False: not ours. */
bool End();

}  // namespace watch_step

#endif
