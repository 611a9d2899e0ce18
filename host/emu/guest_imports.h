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

#endif
