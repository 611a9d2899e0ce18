#!/usr/bin/env bash
# The release as a simulator user gets it: the zip is built twice from the
# same delivered files and must come out the same bytes; then it is unpacked
# into a folder shaped like the simulator's (Gauges/, and the example
# panel.cfg as Aircraft/<aircraft>/Panel/panel.cfg), where the panel must
# check clean and draw every window, each picture the one the native builds
# of the same gauges draw, with the avionics master's button opening the
# radio's window.
#
#   release_test.sh GAUGEHOST SOURCE_DIR DELIVERED NATIVE_MODULES NAME VERSION
set -euo pipefail
gaugehost=$1 source_dir=$2 delivered=$3 native=$4 name=$5 version=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/gauge-release.XXXXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "release_test: $*" >&2; exit 1; }

zip="$name-$version.zip"
for build in one two; do
  cmake -DMODULES="$delivered" -DOUTPUT="$work/$build/$zip" -DNAME="$name" -DVERSION="$version" \
    -P "$source_dir/cmake/Release.cmake" >/dev/null
done
cmp "$work/one/$zip" "$work/two/$zip" || fail "two builds of $zip from the same files differ"

unpacked="$work/unpacked"
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$work/one/$zip")
for gau in "$delivered"/*.gau; do
  cmp "$gau" "$unpacked/Gauges/${gau##*/}" || fail "the zip's ${gau##*/} is not the delivered file"
done
for text in README.txt panel.cfg; do
  # Windows line ends throughout, plain ASCII: what Notepad of the
  # simulator's day shows right.
  if LC_ALL=C grep -q $'[^\r]$' "$unpacked/$text" || LC_ALL=C grep -q '[^[:print:][:space:]]' "$unpacked/$text"; then
    fail "$text has a line without its CR, or a byte that is not plain ASCII"
  fi
done
grep -q "MIT License" "$unpacked/LICENSE" || fail "LICENSE is not the MIT licence"
grep -q "$version" "$unpacked/README.txt" || fail "README.txt does not say the version $version"

sim="$work/sim"
mkdir -p "$sim/Gauges" "$sim/Aircraft/Example/Panel"
cp "$unpacked"/Gauges/*.gau "$sim/Gauges/"
cp "$unpacked/panel.cfg" "$sim/Aircraft/Example/Panel/panel.cfg"
panel="$sim/Aircraft/Example/Panel/panel.cfg"

# No --modules and no GAUGEHOST_MODULES: a panel under
# <sim>/Aircraft/<a>/Panel/ finds its modules in <sim>/Gauges/, as in the
# simulator.
modules=()
unset GAUGEHOST_MODULES

"$gaugehost" panel "$panel" --check "${modules[@]}" >"$work/check.out" 2>"$work/check.err" ||
  fail "panel --check failed: $(cat "$work/check.out" "$work/check.err")"
[ ! -s "$work/check.err" ] || fail "panel --check warned: $(cat "$work/check.err")"

for side in delivered native; do
  from=("${modules[@]}")
  [ "$side" = native ] && from=(--modules "$native")
  "$gaugehost" panel "$panel" --all-windows --out "$work/$side" "${from[@]}" >/dev/null 2>"$work/$side.err" ||
    fail "the preview with the $side modules failed: $(cat "$work/$side.err")"
  [ ! -s "$work/$side.err" ] || fail "the preview with the $side modules warned: $(cat "$work/$side.err")"
done
for window in "Main panel" "Radio"; do
  [ -f "$work/delivered/$window.png" ] || fail "no picture of the window $window"
  cmp "$work/delivered/$window.png" "$work/native/$window.png" ||
    fail "the delivered gauges draw $window otherwise than their native builds"
done

# The avionics master's button (its box at 11, 35, 27 x 27 in the gauge,
# which the example places at 342, 20) opens window 50, the radio's.
cat >"$sim/first-flight.txt" <<'SCRIPT'
panel Aircraft/Example/Panel/panel.cfg
tick 1
expect window 50 closed
click 0 366 68
tick 1
expect window 50 open
SCRIPT
(cd "$sim" && "$gaugehost" run first-flight.txt "${modules[@]}" --out "$work/flight" >/dev/null) ||
  fail "the avionics master of the example panel does not open the radio's window"
echo "release_test: $zip reproducible, unpacked, checked and drawn"
