/* validation_values.h - the values the validator feeds a gauge: the edge
 * values every host variable meets, and a seeded generator of random ones
 * that gives the same sequence on every platform (so a seed printed on one
 * machine replays on another). */
#ifndef GAUGE_HOST_VALIDATION_VALUES_H
#define GAUGE_HOST_VALIDATION_VALUES_H

#include <cstdint>
#include <vector>

/* Doubles a token variable may hold: zeros, small and huge magnitudes,
 * integer and 32-bit boundaries, subnormals, NaN and both infinities. */
const std::vector<double> &EdgeDoubles();
/* Words for the tokens the host keeps as 32-bit words: valid and invalid BCD
 * (nibbles above 9), the sign bit, all bits. */
const std::vector<uint32_t> &EdgeWords();
/* Values another gauge may leave in a named 32-bit variable. */
const std::vector<int32_t> &EdgeNamedValues();

/* splitmix64: small, fast, and fully defined by its seed. */
class ValidationRandom {
 public:
  explicit ValidationRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  /* Uniform in 0..n-1; n > 0. */
  uint32_t Below(uint32_t n);
  /* A double drawn from a mix that finds faults: an edge value, a small
   * integer, a value in a wide range, or any 64-bit pattern. */
  double Double();
  /* A 32-bit word: random bits, or a valid BCD number. */
  uint32_t Word();

 private:
  uint64_t state_;
};

#endif
