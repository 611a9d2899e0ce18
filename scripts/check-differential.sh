#!/usr/bin/env bash
# The random differential of the emulated backend: generated scenario
# scripts (scripts/scenario-generator.js: every module alone, the demo
# panel, a panel of several copies of every gauge; clicks on every area,
# tokens at their edges, the tick counter near its wraps), each run on the
# native modules and on the delivered .gau in the x86 emulator, as
# check-emulated.sh runs the fixed ones, with everything the two runs write
# compared byte for byte: traces, pictures, sound, what they print.
#
#   scripts/check-differential.sh [--count N | --minutes M] [--seed S] [BUILD] [DELIVERED]
#
# --count N scripts (default 300: under two minutes on eight busy cores), or as many
# as --minutes M allow. --seed S gives the same scripts again; without it
# the seed comes from the clock. Either way it is printed first. The first
# script that differs is cut down to the fewest lines that still differ and
# kept, with both runs' outputs, in build/differential/ (the run's seed and
# its number in the folder's name). BUILD and DELIVERED as in
# check-emulated.sh. JOBS runs side by side (default: the cores).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
count=300
minutes=
seed=
while [ $# -gt 0 ]; do
  case $1 in
    --count) count=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --one) break ;;
    -*) echo "check-differential: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done

# One script, both ways: `--one DIR BUILD DELIVERED` runs DIR/script.txt into
# DIR/native and DIR/emulated and leaves DIR/differs when they differ.
if [ "${1:-}" = --one ]; then
  dir=$2 build=$3 delivered=$4
  for side in native emulated; do
    modules=$build/modules
    [ $side = emulated ] && modules=$delivered
    rm -rf "${dir:?}/$side"
    mkdir -p "$dir/$side"
    # A script that a module makes run long is stopped, the same on both
    # sides: the limit is CPU time, so a loaded machine changes nothing.
    (ulimit -t 120; "$build/host/gaugehost" run "$dir/script.txt" --modules "$modules" --out "$dir/$side/out" \
      --root "$here" >"$dir/$side/said" 2>&1)
    echo "exit $?" >>"$dir/$side/said"
    sed -i "s|$dir/$side/out|OUT|g" "$dir/$side/said"
  done
  if (cd "$dir" && diff -r native emulated >diff 2>&1); then
    rm -rf "$dir"
  else
    touch "$dir/differs"
  fi
  exit 0
fi

checker=check-differential
source "$here/scripts/native-and-delivered.sh"
if ! command -v node >/dev/null 2>&1; then
  echo "check-differential: needs node (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
[ -n "$seed" ] || seed=$(( $(date +%s) % 1000000 ))
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "check-differential: seed $seed (again: scripts/check-differential.sh --seed $seed)"

# What the generator needs to know of each module: its areas, texts, names.
for module in "$build"/modules/*.so; do
  "$gaugehost" info "$module" --json || { echo "check-differential: gaugehost info $module failed" >&2; exit 2; }
done >"$work/info.jsonl"

# Scripts in batches, each batch run side by side, until the count or the
# time is reached, or a script differs.
batch=$((jobs * 8))
done_count=0
start=$(date +%s)
failed=
while :; do
  if [ -n "$minutes" ]; then
    [ $(( $(date +%s) - start )) -ge $(( minutes * 60 )) ] && break
    n=$batch
  else
    n=$(( count - done_count < batch ? count - done_count : batch ))
    [ "$n" -le 0 ] && break
  fi
  node "$here/scripts/scenario-generator.js" "$work/info.jsonl" "$here/panels/demo/panel.cfg" "$work/scripts" \
    "$seed" "$done_count" "$n" || exit 2
  for ((i = done_count; i < done_count + n; ++i)); do echo "$work/scripts/$seed-$i"; done |
    xargs -P "$jobs" -I{} bash "$0" --one {} "$build" "$delivered"
  done_count=$((done_count + n))
  failed=$(ls -d "$work"/scripts/*/differs 2>/dev/null | head -1)
  [ -n "$failed" ] && break
done

if [ -z "$failed" ]; then
  echo "check-differential: $done_count scripts of seed $seed in $(( $(date +%s) - start )) s, native and emulated runs identical"
  exit 0
fi

# Cut the first script that differs down: drop each line in turn (not the
# first two, its comment and its load, nor the last two, which write the
# trace and sound) while the two runs still differ.
case=$(dirname "$failed")
name=$(basename "$case")
echo "check-differential: $name differs; cutting it down" >&2
try=$work/try
lines=$(wc -l <"$case/script.txt")
for ((at = lines - 2; at >= 3; --at)); do
  rm -rf "$try"
  mkdir -p "$try"
  cp "$case"/*.cfg "$try/" 2>/dev/null
  sed "${at}d" "$case/script.txt" >"$try/script.txt"
  bash "$0" --one "$try" "$build" "$delivered"
  if [ -e "$try/differs" ]; then
    rm -rf "$case"
    mv "$try" "$case"
  fi
done
kept=$here/build/differential/$name
rm -rf "$kept"
mkdir -p "$(dirname "$kept")"
cp -r "$case" "$kept"
echo "check-differential: script $name of seed $seed differs between the native modules and the delivered .gau" >&2
echo "check-differential: cut down to $(wc -l <"$kept/script.txt") lines, kept in $kept:" >&2
cat "$kept/script.txt" >&2
head -30 "$kept/diff" >&2
exit 1
