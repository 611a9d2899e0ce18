/* declaration_bounds.h - how far the host follows what a module declares.
 * The panel engine checks a declaration against these bounds and the
 * emulated backend mirrors a guest's records no further, so that both stop
 * at the same entry of a list that is not terminated. */
#ifndef GAUGE_HOST_DECLARATION_BOUNDS_H
#define GAUGE_HOST_DECLARATION_BOUNDS_H

#include <cstddef>
#include <cstdint>

#include "gauge.h"

/* Bounds of a sane declaration: a list longer than this is not terminated. */
const int kMaxListEntries = 256;
const int kMaxTreeDepth = 8;

/* Bytes after every text buffer that no callback may touch. */
const size_t kTextGuard = 64;
const uint8_t kGuardByte = 0xA5;

/* The characters a string's text buffer holds: its declared length when
 * that is sane, else none (the terminator's byte is always there). */
inline size_t TextCapacity(const StringElement *s) {
  return s->textLength > 0 && s->textLength < 256 ? static_cast<size_t>(s->textLength) : 0;
}

#endif
