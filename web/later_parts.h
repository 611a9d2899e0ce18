/* later_parts.h - resource bytes the browser's program starts without: the
 * samples of the modules' waves, which the page fetches after its first
 * picture (sounds.bin) and writes into their places. rcembed --later lists
 * each module's places as its gaugeLaterParts; the registry gathers them in
 * the order sounds.bin holds them. */
#ifndef GAUGE_WEB_LATER_PARTS_H
#define GAUGE_WEB_LATER_PARTS_H

#include <stdint.h>

struct LaterPart {
  uint8_t *at;
  uint32_t size;
};

struct LaterParts {
  uint32_t count;
  const struct LaterPart *parts;
};

#ifdef __cplusplus
/* Every linked module's parts, in the order of cmake/gauges.cmake; ends
 * with a null. */
extern const LaterParts *const kLaterParts[];
#endif

#endif
