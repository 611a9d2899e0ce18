#!/usr/bin/env bash
# Fails when clang-format (.clang-format at the top) would change a C or C++
# source of ours: host, tools, tests, benchmarks, fuzz targets, the browser
# bridge, and the gauges, frame and stand-in layer (whose built modules
# formatting leaves byte for byte the same).
#   --fix: format them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# The version is pinned: another clang-format lays some lines out otherwise.
format=clang-format-14
command -v "$format" >/dev/null 2>&1 || { echo "check-format: no $format (scripts/install-deps.sh installs it)"; exit 1; }

mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v '/node_modules/')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
# One run for all: each place it would change is a line "FILE:LINE:COL: error: ...".
mapfile -t unformatted < <("$format" --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*clang-format.*/\1/p' | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'check-format: not formatted: %s\n' "${unformatted[@]}"
  echo "check-format: ${#unformatted[@]} of ${#files[@]} files; bash scripts/check-format.sh --fix formats them"
  exit 1
fi
echo "check-format: all ${#files[@]} files formatted"
