/* wave.cpp - the RIFF WAVE chunk walk. Offsets are 32-bit and every step is
 * checked against the end before it is taken, so no sum can wrap. */
#include "wave.h"

namespace {

uint32_t ReadWord(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsTag(const uint8_t *p, const char *tag) {
  return p[0] == uint8_t(tag[0]) && p[1] == uint8_t(tag[1]) && p[2] == uint8_t(tag[2]) && p[3] == uint8_t(tag[3]);
}

}  // namespace

int ParseWave(const void *image, uint32_t imageSize, const void **format, const void **data, uint32_t *size) {
  if (format) *format = nullptr;
  if (data) *data = nullptr;
  if (size) *size = 0;
  const uint8_t *bytes = static_cast<const uint8_t *>(image);
  if (!bytes || imageSize < 12) return 0;
  if (!IsTag(bytes, "RIFF") || !IsTag(bytes + 8, "WAVE")) return 0;

  // The chunks end at 8 + the RIFF length, but never past the image.
  uint32_t riffLength = ReadWord(bytes + 4);
  uint32_t end = riffLength < imageSize - 8 ? 8 + riffLength : imageSize;

  uint32_t at = 12;
  while (at < end) {
    if (end - at < 8) break;  // a header cut off by the end
    const uint8_t *header = bytes + at;
    uint32_t length = ReadWord(header + 4);
    uint32_t body = at + 8;
    if (length > end - body) break;  // a body cut off by the end
    const uint8_t *bodyAddress = bytes + body;

    if (IsTag(header, "fmt ") && format && !*format) {
      if (length < kMinFormatBytes) return 0;
      *format = bodyAddress;
      if ((!data || *data) && (!size || *size)) return 1;
    } else if (IsTag(header, "data") && ((data && !*data) || (size && !*size))) {
      if (data) *data = bodyAddress;
      if (size) *size = length;
      if (!format || *format) return 1;
    }

    uint32_t next = body + length;  // at most end
    if (length & 1) {
      if (next == end) break;  // the fill byte would lie past the end
      ++next;
    }
    at = next;
  }
  return 0;
}
