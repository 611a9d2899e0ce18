/* resource_notes.h - the resource look-up tells the stand-in DirectSound
 * which resources a module found, so that a buffer can be named after the
 * resource its format lies in. Inside the platform library only. */
#ifndef GAUGE_PLATFORM_RESOURCE_NOTES_H
#define GAUGE_PLATFORM_RESOURCE_NOTES_H

#include "win.h"

#ifdef __cplusplus
extern "C" {
#endif

void StandInNoteResource(LPCSTR name, const void *data, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
