/* instructions.cpp - a fixed run of one gauge for callgrind to count:
 * scripts/bench.sh collects only inside BenchUpdateCycles and
 * BenchClickCycles (--toggle-collect), so loading, starting and the warm-up
 * round are left out. */
#include <iostream>

#include "bench_gauges.h"
#include "bench_modes.h"
#include "panel.h"

namespace {

void UpdateCycles(HostedGauge &host, int count) {
  for (int i = 0; i < count; ++i) host.Update();
}

void ClickCycles(HostedGauge &host, const std::vector<MouseRect> &rects, int count) {
  for (int i = 0; i < count; ++i) ClickCentre(host, rects[i % rects.size()]);
}

}  // namespace

/* C names and no inlining, so that callgrind finds them by name. */
extern "C" __attribute__((noinline)) void BenchUpdateCycles(HostedGauge *host, int count) {
  UpdateCycles(*host, count);
}

extern "C" __attribute__((noinline)) void BenchClickCycles(HostedGauge *host, const std::vector<MouseRect> *rects,
                                                           int count) {
  ClickCycles(*host, *rects, count);
}

int RunInstructions(std::ostream &out, const std::string &name, int updates, int clicks) {
  // "emulated/GAUGE" counts the delivered .gau in the x86 emulator, as the
  // timing benchmarks name it.
  const std::string emulated = "emulated/";
  const bool delivered = name.compare(0, emulated.size(), emulated) == 0;
  const std::string gaugeName = delivered ? name.substr(emulated.size()) : name;
  const BenchGauge *gauge = FindBenchGauge(gaugeName);
  if (!gauge) {
    std::cerr << "no gauge named " << gaugeName << "\n";
    return 2;
  }
  HostedGauge host;
  if (!OpenBenchGauge(host, *gauge, delivered)) {
    std::cerr << name << ": the gauge did not start\n";
    return 1;
  }
  std::vector<MouseRect> rects = ChildRects(host);
  if (rects.empty()) clicks = 0;

  // A round first, so that the host's logs have their room before the
  // counted round and the count is the gauge's steady state.
  UpdateCycles(host, updates);
  ClickCycles(host, rects, clicks);
  host.panel().ClearLog();

  BenchUpdateCycles(&host, updates);
  BenchClickCycles(&host, &rects, clicks);
  out << "updates " << updates << " clicks " << clicks << "\n";
  return 0;
}
