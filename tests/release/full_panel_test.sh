#!/usr/bin/env bash
# The largest panel the host takes, of the delivered files: 256 gauges (the
# panel's limit), made of renamed copies of the six modules since a panel
# holds at most 32 gauges of one. It must check clean, each gauge loaded
# into the x86 emulator; a 257th gauge must be refused with the line named.
#
#   full_panel_test.sh GAUGEHOST DELIVERED
set -euo pipefail
gaugehost=$1 delivered=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/gauge-full-panel.XXXXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "full_panel_test: $*" >&2; exit 1; }

gauges=${FULL_PANEL_GAUGES:-256} per_file=8
mkdir "$work/Gauges"
cp "$delivered"/*.gau "$work/Gauges/"
# The engine-3 switches and their power panel once each, the power panel
# first: the switches look for its lights among the gauges listed before
# them, and a second copy of any of them would register the same named
# variables again. Then copies of the three modules that register none,
# each file named in at most per_file lines; the radios in the window the
# avionics masters open.
main=("engine3_power!engine3_power" "mox_jetstarter!MOX Jet Engine 3 Starter" "mox_fuelpump!MOX Jet Engine 3 Fuel Pump")
radio=()
n=${#main[@]} copy=0
while [ "$n" -lt "$gauges" ]; do
  for entry in "Vantor.fuel-l!Vantor.fuel" "Vantor.avmaster!Vantor.avmaster.gau" "KORV_NAV_ADF!KORV_NAV_ADF"; do
    file=${entry%%!*}
    cp "$delivered/$file.gau" "$work/Gauges/copy$copy-$file.gau"
    for ((i = 0; i < per_file && n < gauges; i++, n++)); do
      if [ "$file" = KORV_NAV_ADF ]; then radio+=("copy$copy-$entry"); else main+=("copy$copy-$entry"); fi
    done
  done
  copy=$((copy + 1))
done
window() {  # number ident gauge...
  printf '[Window%02d]\nsize_mm=1024,768\nident=%d\n' "$1" "$2"
  local i=0 ident=$2
  shift 2
  for g in "$@"; do printf 'gauge%02d=%s, 0, 0\n' $((i++)) "$g"; done
}
# A window holds at most 100 gauges: the main ones take as many as they
# need, the radios one.
{
  w=0
  for ((at = 0; at < ${#main[@]}; at += 100, w++)); do window $w $((10 + w)) "${main[@]:at:100}"; done
  window $w 50 "${radio[@]}"
} >"$work/panel.cfg"

"$gaugehost" panel "$work/panel.cfg" --check --modules "$work/Gauges" >"$work/check.out" 2>"$work/check.err" ||
  fail "a panel of $gauges delivered gauges does not check: $(cat "$work/check.out" "$work/check.err" | tail -5)"
[ ! -s "$work/check.err" ] || fail "a panel of $gauges delivered gauges warned: $(head -5 "$work/check.err")"

line=$(($(wc -l <"$work/panel.cfg") + 1))
echo "gauge${#radio[@]}=KORV_NAV_ADF!KORV_NAV_ADF, 0, 0" >>"$work/panel.cfg"
if "$gaugehost" panel "$work/panel.cfg" --check --modules "$work/Gauges" >"$work/over.out" 2>&1; then
  fail "a panel of $((gauges + 1)) gauges was not refused"
fi
grep -q "panel.cfg:$line:.*$gauges" "$work/over.out" ||
  fail "the refusal of gauge $((gauges + 1)) does not name its line and the limit: $(cat "$work/over.out")"
echo "full_panel_test: $gauges delivered gauges load and check; one more is refused"
