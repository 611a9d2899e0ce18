/* bench_modes.h - the modes of gauge_bench besides the timing run; each
 * prints its Markdown table (or its counts) to `out` and answers an exit
 * status. */
#ifndef GAUGE_BENCH_BENCH_MODES_H
#define GAUGE_BENCH_BENCH_MODES_H

#include <ostream>
#include <string>

/* Heap allocations during cycles and clicks after Start, for every gauge. */
int RunAllocations(std::ostream &out);

/* The driver that callgrind measures: `updates` update cycles, then `clicks`
 * clicks round the gauge's mouse rectangles, in the functions
 * BenchUpdateCycles and BenchClickCycles. */
int RunInstructions(std::ostream &out, const std::string &gauge, int updates, int clicks, bool delivered);

/* Sizes of the delivered .gau files found in `directory`. */
int RunSizes(std::ostream &out, const std::string &directory);

#endif
