/* bcd.h - the radio's frequency codec: packed BCD words to integers and back,
 * the NAV and ADF window texts, and the ADF key event for a frequency.
 *
 * Pure functions: no state, no allocation, no call outside this file. Nibble
 * k of a word (bits 4k..4k+3) is decimal digit k, the units being nibble 0;
 * the codec knows nibbles 0 to 4. Nothing is validated: a nibble above 9
 * counts with its value and shows as the character that follows '9'.
 */
#ifndef NAVADF_BCD_H
#define NAVADF_BCD_H

#include <stdint.h>

/* The key events that carry an ADF frequency: kAdfSetPlainEvent,
 * kAdfSetBelow1000Event and kAdfSetFrom1000Event. */
#include "sim_events.h"

/* Any bit under this mask in an ADF extension word adds 1000 kHz; the radio
 * writes the mark as kAdfThousandsMark. */
const uint32_t kAdfThousandsMask = 0x0F00;
const uint32_t kAdfThousandsMark = 0x100;

/* A text buffer for the codec holds at least this many bytes. */
const int kRadioTextBytes = 7;

/* Nibbles 4 down to 0 as decimal digits; higher bits are ignored. A nibble
 * above 9 counts with its value, so the result lies in 0..166665. */
int32_t BcdToInt(uint32_t value);

/* The five-digit packed form of x, for x in 0..99999. Callers keep x there;
 * outside it the result is defined but meaningless. */
uint32_t IntToBcd(int32_t x);

/* IntToBcd for a count that may have left 0..99999: it stops at the ends,
 * giving 0 below and 0x99999 above. A host word whose fifth nibble is above
 * 9 decodes beyond 99999, and a count stepped from one follows it; every
 * such count the radio sends or keeps passes through here, so a frequency
 * that is not one always comes out as the highest the codec can write
 * instead of a low value that looks real. */
uint32_t CappedIntToBcd(int32_t x);

/* Nibbles `highest` down to 0 as characters '0' + nibble, then a zero byte:
 * highest + 2 bytes written. `highest` is 0..7. */
void WriteBcdDigits(uint32_t value, int32_t highest, char *text);

/* "1dd.dd" from a NAV frequency code with 0x10000 added (nibble 4 holds the
 * implied hundreds digit): seven bytes written. */
void FormatNavFrequency(uint32_t code, char *text);

/* Extended mode: "1ddd.t" or " ddd.t" (seven bytes); plain mode: " ddd"
 * (five bytes). Only nibbles 0..2 of the digits word show. */
void FormatAdfFrequency(uint32_t digits, uint32_t extension, int32_t extendedMode, char *text);

struct AdfFrequencyEvent {
  uint32_t id;
  uint32_t value;
};

/* The key event that sets the ADF to this frequency. Extended mode sends the
 * hundreds, tens, units and tenths digits, the thousands digit travelling in
 * the choice of event; plain mode sends the digits word unchanged. */
AdfFrequencyEvent EncodeAdfFrequencyEvent(uint32_t digits, uint32_t extension, int32_t extendedMode);

#endif
