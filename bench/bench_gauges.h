/* bench_gauges.h - the gauges as the figures see them: where each
 * native module is, and the simulator state it runs against, so that every
 * figure measures a gauge doing its real work. */
#ifndef GAUGE_BENCH_BENCH_GAUGES_H
#define GAUGE_BENCH_BENCH_GAUGES_H

#include <string>
#include <vector>

#include "hosted_gauge.h"

struct BenchGauge {
  const char *name;  // the delivered name, e.g. "Vantor.avmaster"
  /* Called before Start (partner variables) and after it (tokens, power). */
  void (*beforeStart)(HostedGauge &host);
  void (*afterStart)(HostedGauge &host);
};

const std::vector<BenchGauge> &BenchGauges();
const BenchGauge *FindBenchGauge(const std::string &name);

/* The native module of that gauge in this build, or with `delivered` the
 * 32-bit .gau of the Windows build (build/win32/modules), which this host
 * runs in the x86 emulator. */
std::string BenchModulePath(const BenchGauge &gauge, bool delivered = false);
bool BenchModuleExists(const BenchGauge &gauge, bool delivered = false);
/* The folders of the two. */
std::string BenchModuleDir(bool delivered);

/* Loads, starts and runs one host cycle; false when the module is missing or
 * the host found it unusable. */
bool OpenBenchGauge(HostedGauge &host, const BenchGauge &gauge, bool delivered = false);

/* The child rectangles of the gauge's mouse list, in list order. */
std::vector<MouseRect> ChildRects(const HostedGauge &host);

/* Clicks the centre of a child rectangle with every event it takes. */
void ClickCentre(HostedGauge &host, const MouseRect &rect);

#endif
