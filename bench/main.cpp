/* main.cpp - gauge_bench: the timing benchmarks by default, or one of the
 * other figure modes.
 *
 *   gauge_bench [--markdown FILE] [Google Benchmark flags]
 *   gauge_bench --allocations
 *   gauge_bench --instructions GAUGE [UPDATES [CLICKS]]
 *   gauge_bench --instructions-delivered GAUGE [UPDATES [CLICKS]]
 *               (the same of the delivered .gau in the x86 emulator)
 *   gauge_bench --sizes DIRECTORY
 *   gauge_bench --gauges      (the delivered names it measures, one a line)
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "bench_gauges.h"
#include "bench_modes.h"
#include "markdown_reporter.h"
#include "panel_tick.h"
#include "timing.h"

namespace {

int RunTiming(int argc, char **argv) {
  std::string markdown;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--markdown") == 0 && i + 1 < argc) {
      markdown = argv[++i];
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  ClickBoxes boxes = RegisterTimingBenchmarks();
  RegisterPanelTickBenchmarks();
  // Colours only for a person at a terminal, not in a log.
  MarkdownReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!markdown.empty()) {
    std::ofstream out(markdown);
    reporter.WriteTables(out, boxes);
    if (!out) {
      std::cerr << "cannot write " << markdown << "\n";
      return 1;
    }
  }
  return 0;
}

int Count(const char *text, int fallback) {
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

}  // namespace

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--allocations") return RunAllocations(std::cout);
  if (mode == "--gauges") {
    for (const BenchGauge &g : BenchGauges()) std::cout << g.name << "\n";
    return 0;
  }
  if (mode == "--sizes" && argc > 2) return RunSizes(std::cout, argv[2]);
  if ((mode == "--instructions" || mode == "--instructions-delivered") && argc > 2)
    return RunInstructions(std::cout, argv[2], Count(argc > 3 ? argv[3] : nullptr, 1000),
                           Count(argc > 4 ? argv[4] : nullptr, 1000), mode == "--instructions-delivered");
  return RunTiming(argc, argv);
}
