/* element_state.h - what the host keeps for each element of a loaded gauge.
 * Private to core. */
#ifndef GAUGE_HOST_ELEMENT_STATE_H
#define GAUGE_HOST_ELEMENT_STATE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bitmap.h"
#include "declaration_bounds.h"
#include "hosted_gauge.h"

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
