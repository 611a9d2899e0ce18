/* guest_imports.h - the Windows functions a guest module may import, served
 * by the host: wsprintfA; FindResourceA, LoadResource, LockResource and
 * SizeofResource over the module's own resources; LocalAlloc and LocalFree
 * on the guest heap (counted, and failing, as the stand-in's own LocalAlloc
 * is told to); GetActiveWindow; and DirectSoundCreate, whose device and
 * buffers are guest objects with methods that forward to the host's
 * stand-in DirectSound (one mixer, one set of faults, one trace for native
 * and emulated modules). */
#ifndef GAUGE_HOST_EMU_GUEST_IMPORTS_H
#define GAUGE_HOST_EMU_GUEST_IMPORTS_H

#include <cstdint>
#include <string>

class GuestMachine;

/* The stub address for `function` of `dll` (the DLL name in any case), or
 * 0 when the host does not serve it. */
uint32_t GuestImportStub(GuestMachine &machine, const std::string &dll, const std::string &function);

/* Releases the DirectSound objects the module at `base` made and still
 * holds, and frees the guest blocks of all it made: a module stopped, or one
 * that never released them, is unloaded without leaving its buffers or its
 * objects' memory behind. */
void ReleaseGuestObjectsOf(GuestMachine &machine, uint32_t base);

#endif
