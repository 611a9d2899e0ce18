/* store_loop.cpp - see store_loop.h. */
#include "store_loop.h"

void StoreRepeatedly(int32_t *word, int count) {
  // Through the volatile pointer every one of the stores is made, none merged.
  volatile int32_t *target = word;
  for (int i = 1; i <= count; ++i) *target = i;
}
