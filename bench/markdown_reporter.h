/* markdown_reporter.h - shows Google Benchmark's console output as usual and
 * keeps each result, to print the timing figures as Markdown tables. */
#ifndef GAUGE_BENCH_MARKDOWN_REPORTER_H
#define GAUGE_BENCH_MARKDOWN_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>

#include "timing.h"

class MarkdownReporter : public benchmark::ConsoleReporter {
 public:
  explicit MarkdownReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run> &runs) override;
  /* The per-gauge table (update, full cycle, render) and the mouse handler table. */
  void WriteTables(std::ostream &out, const ClickBoxes &boxes) const;

 private:
  struct Result {
    double ns = 0;
    double framesPerSecond = 0;
    double worstNs = 0, worstCpuNs = 0;
  };
  std::map<std::string, Result> results_;  // by benchmark name
};

#endif
