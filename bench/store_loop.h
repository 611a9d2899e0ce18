/* store_loop.h - stores made as a module makes them: store_loop.cpp is
 * built with the modules' store hooks where they have them, so that a store
 * into a watched word is seen the way a gauge's is. */
#ifndef GAUGE_BENCH_STORE_LOOP_H
#define GAUGE_BENCH_STORE_LOOP_H

#include <cstdint>

/* `count` 4-byte stores into `word`, of 1 to `count`, none folded away. */
void StoreRepeatedly(int32_t *word, int count);

#endif
