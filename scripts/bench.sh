#!/usr/bin/env bash
# Measures the performance figures of the gauges and prints them as
# Markdown tables, to stdout and to build/bench/figures.md:
#   time per update, host cycle, render and mouse click (gauge_bench, native);
#   instructions per update and per click (callgrind over gauge_bench's driver);
#   heap allocations after start (the stand-in LocalAlloc's count);
#   sizes of the delivered .gau files in build/win32/modules.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=radio).
# BENCH_PIN=CORE (`make bench BENCH_PIN=3`) times everything on that one
# processor, each figure the median of three runs: the mode for figures that
# agree run to run. Pick a core nothing else is pinned to.
# Progress and Google Benchmark's own report go to stderr.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
modules=build/native/modules
win32=build/win32/modules
out=build/bench
bench=build/native/bench/gauge_bench
cycles=${BENCH_CYCLES:-1000}  # updates and clicks callgrind counts, per gauge

cmake --preset native >/dev/null
cmake --build --preset native -j "${JOBS:-4}" --target gauge_bench >&2
if [ ! -x "$bench" ]; then
  echo "bench: no $bench (is libbenchmark-dev installed?)" >&2
  exit 2
fi
mkdir -p "$out"
# The gauges of the one list (cmake/gauges.cmake), as gauge_bench has them.
mapfile -t gauges < <("$bench" --gauges)

# Self cost of one object in a callgrind output: every cost line of the
# object's functions, leaving out the lines that follow calls= (those carry
# the callee's inclusive cost).
object_cost() {  # file object-suffix
  awk -v want="$2" '
    # ob= and cob= share one table of compressed names: "(3) /path" defines 3.
    function object(v) {
      if (!match(v, /^\([0-9]+\)/)) return v
      id = substr(v, 1, RLENGTH); rest = substr(v, RLENGTH + 2)
      if (rest != "") names[id] = rest
      return names[id]
    }
    /^ob=/ { ob = object(substr($0, 4)); next }
    /^cob=/ { object(substr($0, 5)); next }
    /^calls=/ { skip = 1; next }
    /^[0-9+*-]/ { if (skip) { skip = 0; next }
                  if (NF > 1 && substr(ob, length(ob) - length(want) + 1) == want) sum += $2
                  next }
    END { print sum + 0 }' "$1"
}

total_cost() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }

per() {  # instructions count -> per operation, or "-"
  if [ "$2" -gt 0 ]; then awk -v a="$1" -v n="$2" 'BEGIN { printf "%.0f", a / n }'; else echo -; fi
}

instruction_table() {
  echo "| Gauge | instructions per update | of which in the module | instructions per click | of which in the module |"
  echo "|---|---:|---:|---:|---:|"
  for g in "${gauges[@]}"; do
    [ -e "$modules/$g.so" ] || continue
    local row="| $g |" clicks=0
    for what in Update Click; do
      local file=$out/callgrind.$g.$what.out
      valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no \
        --toggle-collect="Bench${what}Cycles" "$bench" --instructions "$g" "$cycles" "$cycles" \
        >"$out/driver.txt" 2>"$out/callgrind.$g.$what.log"
      clicks=$(awk '{ print $4 }' "$out/driver.txt")
      local n=$cycles
      [ "$what" = Click ] && n=$clicks
      row="$row $(per "$(total_cost "$file")" "$n") | $(per "$(object_cost "$file" "/$g.so")" "$n") |"
    done
    echo "$row"
  done
}

{
  echo "# Performance figures"
  echo
  echo "$(date -u +%Y-%m-%d), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'),"
  echo "native build (RelWithDebInfo); the host emulator's own work is included."
  echo
  echo "## Time per operation (wall clock, Google Benchmark)"
  echo
  echo "Update is host.Update() with element evaluation; a full cycle is update, generate"
  echo "and draw (without the stand-in sound mixer that HostedGauge::Step adds natively);"
  echo "render draws the gauge into an image with the preview renderer. The demo panel's"
  echo "tick is Panel::Step (with the mixer) and every shown window brought up to date, over"
  echo "3000 ticks with the radio window shown and engine 3 running: pictures kept as the"
  echo "page keeps them, and every picture drawn afresh as before."
  echo
  echo "Running the timing benchmarks..." >&2
  pinned=()
  if [ -n "${BENCH_PIN:-}" ]; then
    pinned=(taskset -c "$BENCH_PIN")
    set -- --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
  fi
  "${pinned[@]}" "$bench" --markdown "$out/timing.md" --benchmark_color=false "$@" >&2
  cat "$out/timing.md"
  echo
  echo "## Instructions per operation (callgrind, $cycles of each after a warm-up round)"
  echo
  if command -v valgrind >/dev/null; then
    echo "Counting instructions under callgrind..." >&2
    instruction_table
  else
    echo "valgrind is not installed: no instruction counts."
  fi
  echo
  echo "## Heap allocations after start"
  echo
  "$bench" --allocations
  echo
  echo "## Delivered module sizes"
  echo
  if ls "$win32"/*.gau >/dev/null 2>&1; then
    "$bench" --sizes "$win32"
  else
    echo "No .gau files in $win32: build the win32 preset first."
  fi
} | tee "$out/figures.md"
