/* element_state.h - what the host keeps for each element of a loaded gauge,
 * and the bounds of a sane declaration. Private to core. */
#ifndef GAUGE_HOST_ELEMENT_STATE_H
#define GAUGE_HOST_ELEMENT_STATE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bitmap.h"
#include "hosted_gauge.h"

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

/* The record whose address goes into a static image's image field. The
 * module reads the size at byte 4 of it. */
struct HostedGauge::HostImageRecord {
  uint32_t tag;
  ImageSize size;
};
static_assert(offsetof(ImageSize, width) == 0, "size at byte 4 of the record");

struct HostedGauge::ElementState {
  Bitmap bitmap;
  bool hasBitmap = false;
  HostImageRecord record{0x474d4948u /* "HIMG" */, {0, 0}};
  std::vector<char> text;  // text length + 1 + guard
  std::optional<double> lastValue;
  size_t stringIndex = 0;  // among the gauge's strings, for messages
};

#endif
