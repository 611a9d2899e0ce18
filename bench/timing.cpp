/* timing.cpp - Google Benchmark loops over a running gauge. Each benchmark
 * gets a host of its own, loaded and started outside the timed loop. */
#include "timing.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench_gauges.h"
#include "guest_machine.h"
#include "panel_layout.h"
#include "renderer.h"

namespace {

/* The host logs every service call and trace event; clearing keeps the
 * vectors' room, so a long loop neither grows memory nor reallocates. */
void KeepLogShort(HostedGauge &host, benchmark::IterationCount i) {
  if ((i & 1023) == 0) host.panel().ClearLog();
}

/* What one round of `work` costs the emulator, counted rather than timed
 * and so the same on a loaded machine: entries into guest code, calls out
 * to the host (services and imports), guest stores and basic blocks, each
 * per round, as Google Benchmark counters. Counted after the timed loop:
 * the hook that counts the stores slows every store while it is set. */
template <typename Work>
void CountEmulated(benchmark::State &state, HostedGauge &host, Work work) {
  const int kRounds = 100;
  std::string error;
  GuestMachine *m = GuestMachine::Get(&error);
  if (!m) return;
  m->CountStores(true);
  const uint64_t entries = m->entries(), calls = m->stubCalls(), blocks = m->blocksRun(), stores = m->stores();
  for (int i = 0; i < kRounds; ++i) work();
  host.panel().ClearLog();
  m->CountStores(false);
  auto per = [&](uint64_t n) { return benchmark::Counter(double(n) / kRounds); };
  state.counters["entries"] = per(m->entries() - entries);
  state.counters["host calls"] = per(m->stubCalls() - calls);
  state.counters["stores"] = per(m->stores() - stores);
  state.counters["blocks"] = per(m->blocksRun() - blocks);
}

void Update(benchmark::State &state, const BenchGauge *gauge, bool delivered) {
  HostedGauge host;
  if (!OpenBenchGauge(host, *gauge, delivered)) return state.SkipWithError("the gauge did not start");
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    host.Update();
    KeepLogShort(host, ++i);
  }
  if (delivered) CountEmulated(state, host, [&] { host.Update(); });
}

/* A full cycle as the simulator runs it. Not HostedGauge::Step: natively that
 * also runs the stand-in sound mixer, whose cost (most of a Step) depends on
 * how full its mix is, not on the gauge. The tick moves on as in Step. */
void Cycle(benchmark::State &state, const BenchGauge *gauge, bool delivered) {
  HostedGauge host;
  if (!OpenBenchGauge(host, *gauge, delivered)) return state.SkipWithError("the gauge did not start");
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    host.Update();
    host.Generate(0);
    host.Draw();
    host.panel().SetTick(host.panel().tick() + 1);
    KeepLogShort(host, ++i);
  }
  if (delivered)
    CountEmulated(state, host, [&] {
      host.Update();
      host.Generate(0);
      host.Draw();
      host.panel().SetTick(host.panel().tick() + 1);
    });
}

void Click(benchmark::State &state, const BenchGauge *gauge, size_t index, bool delivered) {
  HostedGauge host;
  if (!OpenBenchGauge(host, *gauge, delivered)) return state.SkipWithError("the gauge did not start");
  std::vector<MouseRect> rects = ChildRects(host);
  if (index >= rects.size()) return state.SkipWithError("no such mouse rectangle");
  const MouseRect rect = rects[index];
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    ClickCentre(host, rect);
    KeepLogShort(host, ++i);
  }
  if (delivered) CountEmulated(state, host, [&] { ClickCentre(host, rect); });
}

void Render(benchmark::State &state, const BenchGauge *gauge) {
  HostedGauge host;
  if (!OpenBenchGauge(host, *gauge)) return state.SkipWithError("the gauge did not start");
  Image image;
  std::string error;
  for (auto _ : state) {
    if (!RenderGauge(host, &image, &error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(image.rgba.data());
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

/* One tick of the demo panel, every gauge and the model, no drawing (what
 * Panel::Step runs: the gauges of the open windows, the sound clock, the
 * model). The avionics master has opened the radio's window. */
void PanelTick(benchmark::State &state, bool delivered) {
  Panel panel;
  PanelLayout layout;
  std::string error;
  std::vector<std::string> notes;
  if (!LoadPanel(std::string(GAUGE_SOURCE_DIR) + "/panels/demo/panel.cfg", BenchModuleDir(delivered), &panel, &layout,
                 &error, &notes))
    return state.SkipWithError(error.c_str());
  panel.Start();
  panel.SetWindowOpen(50, true);
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    panel.Step();
    if ((++i & 1023) == 0) panel.ClearLog();
  }
  state.counters["gauges"] = double(panel.gauges().size());
}

/* What watching costs a store: guest code of 1000 stores into one word,
 * a watched word (argument 1) or a plain heap word (0). The difference over
 * 1000 is the cost of one watched write. */
void GuestStores(benchmark::State &state) {
  std::string error;
  GuestMachine *m = GuestMachine::Get(&error);
  if (!m) return state.SkipWithError(error.c_str());
  uint32_t base = 0;
  uint8_t *memory = nullptr;
  if (!m->MapImage(0x60000000, 0x10000, &base, &memory, &error)) return state.SkipWithError(error.c_str());
  // A plain heap word, or one of the words the host can watch.
  const uint32_t word = state.range(0) ? m->AllocWatchable(4) : m->Alloc(4);
  uint8_t *code = memory;
  for (int i = 0; i < 1000; ++i) {
    *code++ = 0xA3;  // mov [word], eax
    std::memcpy(code, &word, 4);
    code += 4;
  }
  *code = 0xC3;  // ret
  m->MapPart(base, 0x8000, true, false, true);
  uint64_t seen = 0;
  int watch = state.range(0) ? m->WatchWrites(word, 4, [&](uint32_t, int, uint64_t) { ++seen; }) : 0;
  GuestMachine::Result result;
  for (auto _ : state)
    if (!m->Call(base, {}, false, &result, &error)) return state.SkipWithError(error.c_str());
  if (watch) m->Unwatch(watch);
  m->Free(word);
  m->UnmapImage(base);
  state.counters["stores seen"] = double(seen);
}

std::string Box(size_t index, const MouseRect &r) {
  char text[80];
  std::snprintf(text, sizeof text, "#%zu at %d,%d (%dx%d)", index + 1, r.x, r.y, r.width, r.height);
  return text;
}

}  // namespace

ClickBoxes RegisterTimingBenchmarks() {
  ClickBoxes boxes;
  for (bool delivered : {false, true}) {
    // The delivered .gau run in the x86 emulator: "emulated/" before the
    // family, so that both sit in one table each.
    const std::string kind = delivered ? "emulated/" : "";
    for (const BenchGauge &g : BenchGauges()) {
      if (!BenchModuleExists(g, delivered)) continue;
      const std::string name = g.name;
      benchmark::RegisterBenchmark((kind + "update/" + name).c_str(), Update, &g, delivered);
      benchmark::RegisterBenchmark((kind + "cycle/" + name).c_str(), Cycle, &g, delivered);
      if (!delivered) benchmark::RegisterBenchmark(("render/" + name).c_str(), Render, &g);
      std::vector<MouseRect> rects;
      {
        HostedGauge host;  // only to read the mouse list; gone before the runs
        if (OpenBenchGauge(host, g, delivered)) rects = ChildRects(host);
      }
      for (size_t i = 0; i < rects.size(); ++i) {
        std::string click = kind + "click/" + name + "/" + std::to_string(i + 1);
        benchmark::RegisterBenchmark(click.c_str(), Click, &g, i, delivered);
        boxes.emplace_back(click, Box(i, rects[i]));
      }
    }
    benchmark::RegisterBenchmark((kind + "panel-tick/demo").c_str(), PanelTick, delivered);
  }
  benchmark::RegisterBenchmark("emulated/1000-stores", GuestStores)->Arg(0)->Arg(1);
  return boxes;
}
