/* wave.h - the RIFF WAVE parser of the sound layer: pure arithmetic over a
 * resource image, no platform calls, so it is tested and fuzzed alone.
 */
#ifndef ENGINE3_WAVE_H
#define ENGINE3_WAVE_H

#include <stdint.h>

/* The shortest fmt body accepted: a WAVEFORMAT, everything up to the block
 * alignment. A PCM format's sample width follows it. */
const uint32_t kMinFormatBytes = 14;

/* Finds the "fmt " and "data" chunks of the RIFF WAVE image of `imageSize`
 * bytes, numbers little-endian. Each output may be null when not wanted; the
 * ones asked for are cleared first, then the chunks are walked from byte 12:
 *
 * - the first "fmt " gives the format (the body's address). A body shorter
 *   than kMinFormatBytes ends the parse with 0.
 * - a "data" chunk, taken while the data or the size is not yet set (a null
 *   data, a size of 0), gives its body's address and length.
 * - other chunks are skipped; a body of odd length has one fill byte after it.
 *
 * The result is 1 as soon as every output asked for is set (a data chunk also
 * ends the parse when the format is already set or not asked for, even if it
 * is empty). The walk ends, with 0, at 8 + the RIFF length or at the end of
 * the image, whichever comes first, and at a chunk whose header or body would
 * run past that end: nothing outside the image is ever read. An image shorter
 * than 12 bytes, or without the "RIFF" and "WAVE" tags, gives 0. Outputs set
 * before a failure stay set. */
int ParseWave(const void *image, uint32_t imageSize, const void **format, const void **data, uint32_t *size);

#endif
