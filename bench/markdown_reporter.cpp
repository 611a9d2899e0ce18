/* markdown_reporter.cpp - Google Benchmark results as Markdown tables. */
#include "markdown_reporter.h"

#include <cstdio>

#include "bench_gauges.h"

namespace {

// Google Benchmark's adjusted real time is per iteration and in the run's own unit; this scales it
// to nanoseconds, and any other unit, nanoseconds among them, passes through unchanged.
double Nanoseconds(const benchmark::BenchmarkReporter::Run &run) {
  double t = run.GetAdjustedRealTime();
  switch (run.time_unit) {
    case benchmark::kSecond: return t * 1e9;
    case benchmark::kMillisecond: return t * 1e6;
    case benchmark::kMicrosecond: return t * 1e3;
    default: return t;
  }
}

std::string Figure(double value) {
  char text[32];
  // Below 100 one decimal is kept, above it none: 42.37 prints "42.4", 1234.6 prints "1235".
  std::snprintf(text, sizeof text, value < 100 ? "%.1f" : "%.0f", value);
  return text;
}

/* "click/GAUGE/3" -> "GAUGE"; "" when `name` is not of that family. */
std::string GaugeOf(const std::string &name, const std::string &family) {
  // The family must be followed by a slash, so "emulated/click/X/1" gives "" for the family
  // "click"; when no further slash follows, find gives npos and the whole rest is the gauge.
  if (name.compare(0, family.size() + 1, family + "/") != 0) return "";
  std::string rest = name.substr(family.size() + 1);
  return rest.substr(0, rest.find('/'));
}

}  // namespace

void MarkdownReporter::ReportRuns(const std::vector<Run> &runs) {
  // The usual console table still prints; the Markdown tables only add to it.
  ConsoleReporter::ReportRuns(runs);
  for (const Run &run : runs) {
    // A failed run leaves no result, so its cell prints "-".
    if (run.error_occurred) continue;
    // With repetitions the median stands for the family; else the one run.
    bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // Mean, stddev and the other aggregates are dropped; only the median or a plain run passes.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    Result r;
    r.ns = Nanoseconds(run);
    auto fps = run.counters.find("frames/s");
    if (fps != run.counters.end()) r.framesPerSecond = fps->second.value;
    auto worst = run.counters.find("worst ns");
    if (worst != run.counters.end()) r.worstNs = worst->second.value;
    auto worstCpu = run.counters.find("worst cpu ns");
    if (worstCpu != run.counters.end()) r.worstCpuNs = worstCpu->second.value;
    std::string name = run.run_name.function_name;
    // Keyed by the family name, e.g. "update/GAUGE": a median always overwrites, a plain run only
    // fills an empty slot, so with repetitions the median wins whatever the order.
    if (median || !results_.count(name)) results_[name] = r;
  }
}

void MarkdownReporter::WriteTables(std::ostream &out, const ClickBoxes &boxes) const {
  auto find = [&](const std::string &name) -> const Result * {
    auto it = results_.find(name);
    return it == results_.end() ? nullptr : &it->second;
  };
  auto cell = [&](const std::string &name) {
    const Result *r = find(name);
    return r ? Figure(r->ns) : std::string("-");
  };

  out << "| Gauge | update (ns) | full cycle (ns) | render (ns) | frames/s |\n"
         "|---|---:|---:|---:|---:|\n";
  for (const BenchGauge &g : BenchGauges()) {
    std::string n = g.name;
    const Result *render = find("render/" + n);
    // A gauge gets a row only when at least one of its three families left a result.
    if (!find("update/" + n) && !find("cycle/" + n) && !render) continue;
    out << "| " << n << " | " << cell("update/" + n) << " | " << cell("cycle/" + n) << " | " << cell("render/" + n)
        << " | " << (render ? Figure(render->framesPerSecond) : "-") << " |\n";
  }

  out << "\n| Gauge | update (ns), native | update (ns), emulated .gau | full cycle (ns), native | "
         "full cycle (ns), emulated .gau |\n|---|---:|---:|---:|---:|\n";
  for (const BenchGauge &g : BenchGauges()) {
    std::string n = g.name;
    // Only gauges whose emulated update ran appear, each beside its native figures.
    if (!find("emulated/update/" + n)) continue;
    out << "| " << n << " | " << cell("update/" + n) << " | " << cell("emulated/update/" + n) << " | "
        << cell("cycle/" + n) << " | " << cell("emulated/cycle/" + n) << " |\n";
  }
  if (find("panel-tick/demo") || find("emulated/panel-tick/demo"))
    out << "\n| Demo panel, one tick (gauges, sound clock, model; no drawing) | native (ns) | emulated .gau (ns) |\n"
           "|---|---:|---:|\n| "
        << "every gauge of panels/demo, the radio's window open | " << cell("panel-tick/demo") << " | "
        << cell("emulated/panel-tick/demo") << " |\n";

  out << "\n| Gauge | mouse rectangle | click (ns) | click (ns), emulated .gau |\n|---|---|---:|---:|\n";
  // GaugeOf matches only the native "click/" names; the emulated figure of the same rectangle is
  // looked up by putting "emulated/" before that name.
  for (const BenchGauge &g : BenchGauges())
    for (const auto &[name, box] : boxes)
      if (GaugeOf(name, "click") == g.name && find(name))
        out << "| " << g.name << " | " << box << " | " << cell(name) << " | " << cell("emulated/" + name) << " |\n";

  out << "\n| Demo panel, radio shown, engine 3 running | average tick (ms) | worst tick (ms) | worst tick, CPU (ms) "
         "|\n|---|---:|---:|---:|\n";
  for (const char *name : {"panel/tick", "panel/tick-drawn-afresh"})
    if (const Result *r = find(name)) {
      char row[160];
      // Times are kept in nanoseconds and printed in milliseconds, hence the division by 1e6.
      std::snprintf(row, sizeof row, "| %s | %.3f | %.3f | %.3f |\n",
                    std::string(name) == "panel/tick" ? "pictures kept" : "every picture drawn afresh", r->ns / 1e6,
                    r->worstNs / 1e6, r->worstCpuNs / 1e6);
      out << row;
    }
}
