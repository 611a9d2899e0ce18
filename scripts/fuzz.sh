#!/usr/bin/env bash
# fuzz.sh [SECONDS] - builds the libFuzzer targets with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build/fuzz/, and runs each for at most
# SECONDS (default 60):
#   wave_fuzz         the sound layer's wave parser, from fuzz/corpus/wave/
#                     and the shipped sounds;
#   module_file_fuzz  the validator's module file rules (PE reader, bitmap
#                     decoder), from the small built modules when there are.
# New inputs each finds stay in build/fuzz/<target>/corpus/; a crashing input
# is written to build/fuzz/<target>/artifacts/ and the script exits non-zero.
set -euo pipefail

seconds=${1:-60}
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

mkdir -p "$out/wave_fuzz/shipped" "$out/module_file_fuzz/seeds"
clang++ "${flags[@]}" -I"$root/engine3" "$root/fuzz/wave_fuzz.cpp" "$root/engine3/wave.cpp" \
  -o "$out/wave_fuzz/wave_fuzz"
clang++ "${flags[@]}" -I"$root/host" -I"$root/frame" "$root/fuzz/module_file_fuzz.cpp" "$root/host/module_file_rules.cpp" \
  "$root/host/pe_image.cpp" "$root/host/bitmap.cpp" -o "$out/module_file_fuzz/module_file_fuzz"

cp "$root"/engine3/res/*.wav "$out/wave_fuzz/shipped/"
# The small modules make good seeds: every part of a real file in a few KiB.
for seed in "$root"/build/win32/modules/Vantor.avmaster.gau "$root"/build/win32/fixtures/*.gau; do
  [ -f "$seed" ] && cp "$seed" "$out/module_file_fuzz/seeds/"
done

# Inputs past 8 KiB add nothing the wave headers do not already show; a
# module seed is 16 KiB at most.
run wave_fuzz 8192 "$root/fuzz/corpus/wave" "$out/wave_fuzz/shipped"
run module_file_fuzz 20000 "$out/module_file_fuzz/seeds"
