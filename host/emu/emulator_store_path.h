/* emulator_store_path.h - guest stores without the emulator's slow path
 * where no translated code can be hit (emulator_store_path.cpp says why
 * and when). */
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>

/* True when the library is the version whose store path is replaced. The
 * machine asks once as it starts, which also links the replacement in. */
bool EmulatorStoresSkipBookkeeping();

/* The host's copy of the guest byte at `guest`, or null when the machine
 * has none there. */
using HostOfGuest = const void *(*)(void *context, uint32_t guest);

/* From now on stores by `uc` to pages it may write and has translated no
 * code from stay inside the translated code. One engine per process: false
 * (and nothing changes) for a second one, or for another version of the
 * library. */
bool EmulatorStoresFollow(uc_engine *uc, HostOfGuest hostOf, void *context);

/* While on, every store takes the emulator's slow helper, the one place
 * the library calls a hook on stores: set it with such a hook. */
void EmulatorStoresAllTakeHelper(bool on);
