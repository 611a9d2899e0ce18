/* allocations.cpp - heap allocations a running gauge makes: every native
 * module allocates through the stand-in LocalAlloc, and the engine-3 sound
 * layer also through DirectSound buffers; after Start both should stay put. */
#include <cstdint>
#include <iostream>

#include "bench_gauges.h"
#include "bench_modes.h"
#include "dsound.h"
#include "stand_in.h"

namespace {

const int kCycles = 1000;
const int kClicksPerRect = 100;

uint32_t SoundBuffersMade() {
  return StandInSoundCalls(kSoundCallCreateBuffer) + StandInSoundCalls(kSoundCallDuplicate);
}

}  // namespace

int RunAllocations(std::ostream &out) {
  out << "| Gauge | LocalAlloc at load and start | LocalAlloc in " << kCycles
      << " cycles | LocalAlloc in clicks | clicks | sound buffers made after start |\n"
         "|---|---:|---:|---:|---:|---:|\n";
  for (const BenchGauge &g : BenchGauges()) {
    if (!BenchModuleExists(g)) continue;
    HostedGauge host;  // resets the stand-in DirectSound's counts
    uint64_t atLoad = GaugePlatformAllocationCount();
    if (!OpenBenchGauge(host, g)) {
      std::cerr << g.name << ": the gauge did not start\n";
      continue;
    }
    uint64_t started = GaugePlatformAllocationCount();
    uint32_t buffers = SoundBuffersMade();

    host.Step(kCycles);
    uint64_t afterCycles = GaugePlatformAllocationCount();
    std::vector<MouseRect> rects = ChildRects(host);
    for (int i = 0; i < kClicksPerRect; ++i)
      for (const MouseRect &r : rects) {
        ClickCentre(host, r);
        host.Step();  // the click's effects run in the next cycles
      }
    uint64_t afterClicks = GaugePlatformAllocationCount();

    out << "| " << g.name << " | " << started - atLoad << " | " << afterCycles - started << " | "
        << afterClicks - afterCycles << " | " << kClicksPerRect * rects.size() << " | " << SoundBuffersMade() - buffers
        << " |\n";
  }
  return 0;
}
