#!/usr/bin/env bash
# The differential check of the emulated backend: every scenario in
# scenarios/, every script of every panel and every case of
# tests/differential/ runs twice, once on the native modules of the build
# and once on the delivered 32-bit .gau files in the x86 emulator, and
# everything the runs write must be the same, byte for byte: traces (with
# their key events and named-variable writes), pictures, recorded sound, and
# what the runs print (texts, `print` lines, results).
# scripts/check-differential.sh does the same with generated scripts.
#
#   scripts/check-emulated.sh [BUILD] [DELIVERED]
#
# BUILD is a native build folder (default build/native: its gaugehost and
# modules/), DELIVERED the folder of the .gau files (default
# build/win32/modules, else dist/).
#
# Normalised, here and only here: the output folder's name in what a run
# prints, which differs between the two runs by construction. Nothing else
# is: the mirrors pass guest records to the host by value, so no pointer
# value reaches a trace. The gauges' arithmetic is the x87's in the .gau and
# SSE's natively; the two give the same doubles only because the emulated
# machine starts every call as a Windows thread does, at 53-bit precision
# (docs/architecture.md): at the x87's own 64-bit precision, or the single
# precision a careless start left, readouts and tick deadlines came apart
# (tests/differential/).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
checker=check-emulated
source "$here/scripts/native-and-delivered.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
count=0
for script in "$here"/scenarios/*.txt "$here"/panels/*/*.txt "$here"/tests/differential/*.txt; do
  [ -e "$script" ] || continue
  name=${script#"$here"/}
  for side in native emulated; do
    modules=$build/modules
    [ $side = emulated ] && modules=$delivered
    mkdir -p "$work/$side"
    rm -rf "${work:?}/$side"/*
    "$gaugehost" run "$script" --modules "$modules" --out "$work/$side/out" --root "$here" >"$work/$side/said" 2>&1
    echo "exit $?" >>"$work/$side/said"
    sed -i "s|$work/$side/out|OUT|g" "$work/$side/said"
  done
  count=$((count + 1))
  if ! diff -r "$work/native" "$work/emulated" >"$work/diff"; then
    echo "check-emulated: $name differs between the native modules and the delivered .gau:" >&2
    head -20 "$work/diff" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-emulated: $count scripts, native and emulated runs identical"
exit $status
