/* guest_budgets.h - what the emulated backend lets the modules it runs
 * use, each bound in one place. A module past one is stopped, or refused at
 * load, with a message that names the bound; the README's table lists them.
 * Each is far past what any delivered gauge uses, even 256 of them in one
 * panel, and keeps a hostile module to seconds and tens of MB. */
#ifndef GAUGE_HOST_EMU_GUEST_BUDGETS_H
#define GAUGE_HOST_EMU_GUEST_BUDGETS_H

#include <cstdint>

/* One entry into guest code (a routine, a callback, a handler, with the
 * host's own work in the imports and services it calls): its processor
 * time, and the wall clock as a backstop for a host that is not running
 * it. Measured every kGuestClockBlocks blocks of guest code and every
 * kGuestClockCalls calls it makes to the host, from the first such mark:
 * reading the processor clock is a system call, dearer than a whole
 * update of most gauges, so a call that ends before either mark reads no
 * clock. What runs before the first mark (at most that many blocks and
 * calls, each call's own work bounded below) is not counted. */
const double kGuestCpuSeconds = 5.0;
const double kGuestWallSeconds = 30.0;
const uint64_t kGuestClockBlocks = 4096;
const uint64_t kGuestClockCalls = 64;

/* wsprintfA writes at most this many characters, as Windows's does; a
 * width or precision past it is cut to it. */
const uint32_t kGuestFormatChars = 1024;

/* Bytes held in the sound buffers the emulated modules create, together. */
const uint64_t kGuestSoundBufferBytes = 256ull << 20;

/* Native thunks of each kind (routine, install, generate, value callback,
 * string callback, mouse handler) the emulated modules share: enough for a
 * panel of 256 radios, the delivered gauge with the most mouse handlers
 * (a panel holds 256 gauges; 2048 ran out at the 74th radio). */
const int kGuestThunkSlots = 8192;

#endif
