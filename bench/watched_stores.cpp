/* watched_stores.cpp - what the native write watch costs a store: 1000
 * stores into one word, watched (argument 1) or a plain word (0), made by
 * code built as the modules are. The difference over 1000 is the cost of
 * one watched store, the counterpart of emulated/1000-stores. */
#include <benchmark/benchmark.h>

#include "store_loop.h"
#include "write_watch.h"

namespace {

const int kStores = 1000;

void NativeStores(benchmark::State &state) {
  WatchedWords watch;
  int32_t plain = 0;
  int32_t *word = state.range(0) ? watch.Add(0) : &plain;
  if (state.range(0) && !watch.watched(word)) return state.SkipWithError("stores are not watched here");
  size_t seen = 0;
  for (auto _ : state) {
    StoreRepeatedly(word, kStores);
    seen += watch.Take().size();  // the host drains after every routine
  }
  state.counters["stores seen"] = benchmark::Counter(double(seen), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(NativeStores)->Name("native/1000-stores")->Arg(0)->Arg(1);
