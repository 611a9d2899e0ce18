/* panel_tick.cpp - one tick of the demo panel as the page runs it: every
 * shown gauge updated, the model moved on, every shown window drawn. The
 * radio window is shown and engine 3 runs, so that the fuel dial and the
 * engine's lights have something to show. */
#include "panel_tick.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "contract.h"
#include "panel.h"
#include "panel_layout.h"
#include "panel_render.h"
#include "sim_tokens.h"

namespace {

/* The demo panel as a flight has it: the radio tuned and shown, the tanks
 * partly full, engine 3 started and past its roar. */
bool OpenDemoPanel(Panel &panel, PanelLayout &layout, std::string *error) {
  std::vector<std::string> notes;
  if (!LoadPanel(std::string(GAUGE_SOURCE_DIR) + "/panels/demo/panel.cfg", GAUGE_MODULE_DIR, &panel, &layout, error,
                 &notes))
    return false;
  panel.SetTokenWord(kTokenNavFrequency, 0x1030);
  panel.SetTokenWord(kTokenAdfDigits, 0x234);
  panel.SetToken(kTokenFuelMain, 6000000);
  panel.SetToken(kTokenFuelAux, 7034500);
  panel.Step(1);
  // The avionics master, engine 3's power, its pump and START.
  const int clicks[][2] = {{366, 68}, {554, 278}, {446, 275}, {370, 275}};
  for (const auto &c : clicks) {
    if (!ClickAt(layout, &panel, 0, c[0], c[1], kMouseLeftClick).hit.gauge) {
      *error = "nothing to click at " + std::to_string(c[0]) + "," + std::to_string(c[1]);
      return false;
    }
    panel.Step(1);
  }
  panel.Step(150);
  if (!layout.WindowShown(panel, 1)) {
    *error = "the radio window did not open";
    return false;
  }
  panel.ClearLog();
  return true;
}

double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

void Tick(benchmark::State &state, bool reuse) {
  Panel panel;
  PanelLayout layout;
  std::string error;
  if (!OpenDemoPanel(panel, layout, &error)) return state.SkipWithError(error.c_str());
  PanelPictures pictures(reuse);
  // The wall clock's worst is mostly the scheduler's on a shared machine;
  // the thread's CPU time shows the worst the tick itself asked for.
  double worst = 0, worstCpu = 0;
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = ThreadCpuNs();
    panel.Step(1);
    for (size_t w = 0; w < layout.file.windows.size(); ++w) {
      if (!layout.WindowShown(panel, w)) continue;
      if (!pictures.Render(layout, panel, w, &error)) return state.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(pictures.image(w).rgba.data());
    }
    worst = std::max(worst, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    worstCpu = std::max(worstCpu, ThreadCpuNs() - startCpu);
    // The log keeps its room when cleared: a long run neither grows nor reallocates.
    if ((++i & 1023) == 0) panel.ClearLog();
  }
  state.counters["worst ns"] = benchmark::Counter(worst);
  state.counters["worst cpu ns"] = benchmark::Counter(worstCpu);
}

}  // namespace

void RegisterPanelTickBenchmarks() {
  benchmark::RegisterBenchmark("panel/tick", Tick, true)->Iterations(3000);
  benchmark::RegisterBenchmark("panel/tick-drawn-afresh", Tick, false)->Iterations(3000);
}
