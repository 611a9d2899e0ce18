/* timing.cpp - Google Benchmark loops over a running gauge. Each benchmark
 * gets a host of its own, loaded and started outside the timed loop. */
#include "timing.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_gauges.h"
#include "renderer.h"

namespace {

/* The host logs every service call and trace event; clearing keeps the
 * vectors' room, so a long loop neither grows memory nor reallocates. */
void KeepLogShort(PanelHost &host, benchmark::IterationCount i) {
  if ((i & 1023) == 0) host.ClearLog();
}

void Update(benchmark::State &state, const BenchGauge *gauge) {
  PanelHost host;
  if (!OpenBenchGauge(host, *gauge)) return state.SkipWithError("the gauge did not start");
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    host.Update();
    KeepLogShort(host, ++i);
  }
}

/* A full cycle as the simulator runs it. Not PanelHost::Step: natively that
 * also runs the stand-in sound mixer, whose cost (most of a Step) depends on
 * how full its mix is, not on the gauge. The tick moves on as in Step. */
void Cycle(benchmark::State &state, const BenchGauge *gauge) {
  PanelHost host;
  if (!OpenBenchGauge(host, *gauge)) return state.SkipWithError("the gauge did not start");
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    host.Update();
    host.Generate(0);
    host.Draw();
    host.SetTick(host.tick() + 1);
    KeepLogShort(host, ++i);
  }
}

void Click(benchmark::State &state, const BenchGauge *gauge, size_t index) {
  PanelHost host;
  if (!OpenBenchGauge(host, *gauge)) return state.SkipWithError("the gauge did not start");
  std::vector<MouseRect> rects = ChildRects(host);
  if (index >= rects.size()) return state.SkipWithError("no such mouse rectangle");
  const MouseRect rect = rects[index];
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    ClickCentre(host, rect);
    KeepLogShort(host, ++i);
  }
}

void Render(benchmark::State &state, const BenchGauge *gauge) {
  PanelHost host;
  if (!OpenBenchGauge(host, *gauge)) return state.SkipWithError("the gauge did not start");
  Image image;
  std::string error;
  for (auto _ : state) {
    if (!RenderGauge(host, &image, &error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(image.rgba.data());
  }
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

std::string Box(size_t index, const MouseRect &r) {
  char text[80];
  std::snprintf(text, sizeof text, "#%zu at %d,%d (%dx%d)", index + 1, r.x, r.y, r.width,
                r.height);
  return text;
}

}  // namespace

ClickBoxes RegisterTimingBenchmarks() {
  ClickBoxes boxes;
  for (const BenchGauge &g : BenchGauges()) {
    if (!BenchModuleExists(g)) continue;
    const std::string name = g.name;
    benchmark::RegisterBenchmark(("update/" + name).c_str(), Update, &g);
    benchmark::RegisterBenchmark(("cycle/" + name).c_str(), Cycle, &g);
    benchmark::RegisterBenchmark(("render/" + name).c_str(), Render, &g);
    std::vector<MouseRect> rects;
    {
      PanelHost host;  // only to read the mouse list; gone before the runs
      if (OpenBenchGauge(host, g)) rects = ChildRects(host);
    }
    for (size_t i = 0; i < rects.size(); ++i) {
      std::string click = "click/" + name + "/" + std::to_string(i + 1);
      benchmark::RegisterBenchmark(click.c_str(), Click, &g, i);
      boxes.emplace_back(click, Box(i, rects[i]));
    }
  }
  return boxes;
}
