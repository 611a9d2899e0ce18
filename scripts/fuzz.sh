#!/usr/bin/env bash
# fuzz.sh [SECONDS] - builds the wave parser's libFuzzer target with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into build/fuzz/, and runs
# it for at most SECONDS (default 60) from the seed corpus in
# fuzz/corpus/wave/ and the shipped sounds. New inputs it finds stay in
# build/fuzz/corpus/; a crashing input is written to build/fuzz/artifacts/
# and the script exits non-zero.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/fuzz
mkdir -p "$out/corpus" "$out/shipped" "$out/artifacts"

clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/engine3" "$root/fuzz/wave_fuzz.cpp" "$root/engine3/wave.cpp" -o "$out/wave_fuzz"

cp "$root"/engine3/res/*.wav "$out/shipped/"
# One process; inputs past 8 KiB add nothing the headers do not already show.
"$out/wave_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$out/corpus" "$root/fuzz/corpus/wave" "$out/shipped"
