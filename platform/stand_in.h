/* stand_in.h - what the native stand-in layer tells its host about itself,
 * beyond the Windows calls it answers. Not for modules. */
#ifndef GAUGE_PLATFORM_STAND_IN_H
#define GAUGE_PLATFORM_STAND_IN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* LocalAlloc calls answered since the library was loaded, failed ones too:
 * every heap allocation a native module makes goes through it. */
uint64_t GaugePlatformAllocationCount(void);

/* Makes the nth LocalAlloc from now answer null (1 = the next one), as
 * Windows does when memory is short; 0 clears it, a negative nth makes
 * every call fail. */
void GaugePlatformFailLocalAlloc(int nth);

#ifdef __cplusplus
}
#endif

#endif
