#!/usr/bin/env bash
# fuzz.sh [SECONDS] - builds the libFuzzer targets with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build/fuzz/, and shares SECONDS (default
# 120) among them:
#   wave_fuzz         the sound layer's wave parser, from fuzz/corpus/wave/
#                     and the shipped sounds;
#   module_file_fuzz  the validator's module file rules (PE reader, bitmap
#                     decoder), from the small built modules when there are;
#   panel_file_fuzz   the panel description reader, from fuzz/corpus/panel/
#                     and the demo panel.
#   scenario_fuzz     scenario scripts, parsed and run against the native
#                     render fixture (build/native/fixtures), from scenarios/;
#   trace_fuzz        the trace's JSON Lines writer: events of any bytes, and
#                     every line must be valid JSON (a strict reader checks).
# New inputs each finds stay in build/fuzz/<target>/corpus/; a crashing input
# is written to build/fuzz/<target>/artifacts/ and the script exits non-zero.
set -euo pipefail

total=${1:-120}
targets=5
seconds=$(( total / targets > 0 ? total / targets : 1 ))
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/fuzz
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)

# Runs one target: NAME MAX_LEN CORPUS_DIRS...
run() {
  local name=$1 max_len=$2
  shift 2
  mkdir -p "$out/$name/corpus" "$out/$name/artifacts"
  "$out/$name/$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/$name/artifacts/" -print_final_stats=1 "$out/$name/corpus" "$@"
}

mkdir -p "$out/wave_fuzz/shipped" "$out/module_file_fuzz/seeds" "$out/panel_file_fuzz/seeds"
clang++ "${flags[@]}" -I"$root/engine3" "$root/fuzz/wave_fuzz.cpp" "$root/engine3/wave.cpp" \
  -o "$out/wave_fuzz/wave_fuzz"
clang++ "${flags[@]}" -I"$root/host/validate" -I"$root/host/pe" -I"$root/host/core" -I"$root/host/base" -I"$root/host/emu" -I"$root/frame" "$root/fuzz/module_file_fuzz.cpp" "$root/host/validate/module_file_rules.cpp" "$root/host/emu/pe32_layout.cpp" \
  "$root/host/pe/pe_image.cpp" "$root/host/validate/pe_file.cpp" "$root/host/core/bitmap.cpp" "$root/host/base/text_file.cpp" \
  "$root/host/base/file_access_posix.cpp" -o "$out/module_file_fuzz/module_file_fuzz"
clang++ "${flags[@]}" -I"$root/host/layout" -I"$root/host/base" "$root/fuzz/panel_file_fuzz.cpp" "$root/host/layout/panel_file.cpp" \
  "$root/host/base/text_file.cpp" "$root/host/base/file_access_posix.cpp" \
  -o "$out/panel_file_fuzz/panel_file_fuzz"
mkdir -p "$out/trace_fuzz"
clang++ "${flags[@]}" -I"$root/host/core" -I"$root/tests" "$root/fuzz/trace_fuzz.cpp" "$root/host/core/trace.cpp" \
  -o "$out/trace_fuzz/trace_fuzz"

# The scenario target runs scripts through the host against the native
# fixture gauge, built by `make native`; the host meets the modules through
# the shared stand-in platform layer of that build.
fixture=$root/build/native/fixtures/render_fixture.so
platform=$root/build/native/platform
if [ -f "$fixture" ]; then
  mkdir -p "$out/scenario_fuzz/seeds"
  # The host's files for this platform only: the other platforms' variants
  # (*_win32, *_static, *_plain, and the page-fault watch *_linux of a gcc
  # build) are for other builds. Scripts run native modules here, so the
  # target is built without the x86 emulator; the modules were built by
  # clang with store hooks, which the target exports for them.
  sources=()
  for f in "$root"/host/{base,modules,core,layout,render,scenario}/*.cpp; do
    case $f in *_win32.cpp | *_static.cpp | *_plain.cpp | */write_watch_linux.cpp | */module_backend_emulated.cpp | */guest_records.cpp) ;; *) sources+=("$f") ;; esac
  done
  hooks=()
  for width in 1 2 4 8 16; do hooks+=(-Wl,--export-dynamic-symbol=__sanitizer_cov_store$width); done
  clang++ "${flags[@]}" -I"$root/host/base" -I"$root/host/modules" -I"$root/host/core" -I"$root/host/layout" -I"$root/host/render" -I"$root/host/scenario" \
    -I"$root/frame" -I"$root/platform" -I"$root/tests" "$root/fuzz/scenario_fuzz.cpp" "${sources[@]}" \
    -L"$platform" -lgaugeplatform -Wl,-rpath,"$platform" "${hooks[@]}" -ldl -o "$out/scenario_fuzz/scenario_fuzz"
  cp "$root"/scenarios/*.txt "$out/scenario_fuzz/seeds/"
fi

cp "$root"/engine3/res/*.wav "$out/wave_fuzz/shipped/"
cp "$root"/panels/*/panel.cfg "$out/panel_file_fuzz/seeds/"
# The small modules make good seeds: every part of a real file in a few KiB.
for seed in "$root"/build/win32/modules/Vantor.avmaster.gau "$root"/build/win32/fixtures/*.gau; do
  [ -f "$seed" ] && cp "$seed" "$out/module_file_fuzz/seeds/"
done

# Inputs past 8 KiB add nothing the wave headers do not already show; a
# module seed is 16 KiB at most.
run wave_fuzz 8192 "$root/fuzz/corpus/wave" "$out/wave_fuzz/shipped"
run module_file_fuzz 20000 "$out/module_file_fuzz/seeds"
# A panel file of a few KiB has every kind of line many times over.
run panel_file_fuzz 4096 "$root/fuzz/corpus/panel" "$out/panel_file_fuzz/seeds"
run trace_fuzz 4096
if [ -f "$fixture" ]; then
  GAUGE_FUZZ_FIXTURE=$fixture run scenario_fuzz 4096 "$out/scenario_fuzz/seeds"
else
  echo "fuzz.sh: no $fixture (make native builds it); scenario_fuzz skipped" >&2
fi
