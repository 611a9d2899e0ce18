/* emulator_store_path.h - whether guest stores skip the emulator's page
 * bookkeeping (emulator_store_path.cpp says why and when). */
#pragma once

/* True when the library is the version whose bookkeeping is skipped. The
 * machine asks once as it starts, which also links the replacement in. */
bool EmulatorStoresSkipBookkeeping();
