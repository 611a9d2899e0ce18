/* deadline.h - tick deadlines of the engine-3 gauges: a 32-bit tick value at
 * which a step of the gauge fires, set from the host's tick counter (a double).
 */
#ifndef ENGINE3_DEADLINE_H
#define ENGINE3_DEADLINE_H

#include <stdint.h>

typedef uint32_t Deadline;

/* All bits set: no deadline pending. */
const Deadline kNoDeadline = 0xFFFFFFFFu;

/* The integer part of `tick + delay`, wrapped to 32 bits as the host's tick
 * counter wraps (a tick of -1 gives 4294967295, 2^32 + 5 gives 5). A sum that
 * is NaN or infinite names no tick and gives kNoDeadline. The double is
 * converted only once its magnitude is below 2^63; larger values are whole
 * numbers whose low 32 bits come straight from their mantissa. */
static inline Deadline DeadlineAfter(double tick, uint32_t delay) {
  double sum = tick + delay;
  if (!__builtin_isfinite(sum)) return kNoDeadline;
  double magnitude = sum < 0 ? -sum : sum;
  uint32_t low;
  if (magnitude < 9223372036854775808.0) {
    low = (uint32_t)(uint64_t)(int64_t)magnitude;  // truncates toward zero
  } else {
    uint64_t bits;
    __builtin_memcpy(&bits, &magnitude, sizeof bits);
    uint64_t mantissa = (bits & 0xFFFFFFFFFFFFFull) | 0x10000000000000ull;
    int shift = (int)((bits >> 52) & 0x7FF) - 1075;  // at least 11 here
    low = shift >= 32 ? 0u : (uint32_t)(mantissa << shift);
  }
  return sum < 0 ? 0u - low : low;
}

/* Whether a pending deadline fires at this tick: only an exact match with the
 * tick value counts, so a tick that no update sees leaves it pending for good.
 * kNoDeadline never fires, not even at tick 4294967295. */
static inline int DeadlineFires(Deadline deadline, double tick) {
  return deadline != kNoDeadline && (double)deadline == tick;
}

#endif
