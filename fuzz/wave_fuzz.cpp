// wave_fuzz.cpp - libFuzzer target for the sound layer's wave parser. Every
// input is parsed with each choice of outputs asked for, and whatever the
// parser hands back must lie inside the input. Built and run by
// scripts/fuzz.sh.
#include <cstddef>
#include <cstdint>

#include "wave.h"

namespace {

bool Inside(const uint8_t *image, size_t size, const void *p, size_t bytes) {
  const uint8_t *at = static_cast<const uint8_t *>(p);
  return at >= image && size_t(at - image) <= size && bytes <= size - size_t(at - image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *image, size_t size) {
  // Resources are at most 4 GiB; a longer input is seen through its first 4 GiB.
  uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
  for (int asked = 0; asked < 8; ++asked) {
    const void *format = image, *data = image;
    uint32_t bytes = 1;
    int result = ParseWave(image, length, asked & 1 ? &format : nullptr, asked & 2 ? &data : nullptr,
                           asked & 4 ? &bytes : nullptr);
    if (result != 0 && result != 1) __builtin_trap();
    if ((asked & 1) && format && !Inside(image, length, format, kMinFormatBytes)) __builtin_trap();
    if ((asked & 2) && data && !Inside(image, length, data, (asked & 4) ? bytes : 0)) __builtin_trap();
    if (result == 1) {
      // Done means every output asked for was found (a size may be 0 only
      // when an empty data chunk came after the format).
      if ((asked & 1) && !format) __builtin_trap();
      if ((asked & 2) && !data) __builtin_trap();
      if (asked == 0) __builtin_trap();
    }
  }
  return 0;
}
