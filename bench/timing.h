/* timing.h - the wall-clock figures: each gauge's update, full cycle,
 * mouse handlers and rendering, as Google Benchmark benchmarks. */
#ifndef GAUGE_BENCH_TIMING_H
#define GAUGE_BENCH_TIMING_H

#include <string>
#include <utility>
#include <vector>

/* What each click benchmark clicked, in registration order:
 * {"click/GAUGE/2", "#2 at 150,87 (35x40)"}. */
using ClickBoxes = std::vector<std::pair<std::string, std::string>>;

/* Registers the benchmarks of every gauge whose module was built; names are
 * "update/GAUGE", "cycle/GAUGE" (update, generate, draw), "render/GAUGE"
 * and "click/GAUGE/N". */
ClickBoxes RegisterTimingBenchmarks();

#endif
