#!/usr/bin/env bash
# Renders the previews: runs every scenarios/*.txt and every panel's scripts
# (panels/*/*.txt) with the native gaugehost and modules of BUILD_DIR, writes
# their snapshots, traces and sounds into OUT_DIR and lays the gauges'
# snapshots out on OUT_DIR/contact-sheet.png (the panels' windows are
# pictures of their own). OUT_DIR's pictures, traces and sounds are made
# afresh.
# Exits non-zero when a scenario failed (its snapshots are still kept).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT_DIR   (e.g. build/native dist/preview)" >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
out=$2
gaugehost=$build/host/gaugehost
if [ ! -x "$gaugehost" ]; then
  echo "previews: no $gaugehost; build the native preset first" >&2
  exit 2
fi

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.jsonl "$out"/*.wav

status=0
pictures=()
for script in "$here"/scenarios/*.txt "$here"/panels/*/*.txt; do
  [ -e "$script" ] || continue
  log=$(mktemp)
  errors=$(mktemp)
  if ! "$gaugehost" run "$script" --out "$out" --modules "$build/modules" >"$log" 2>"$errors"; then
    cat "$errors" >&2
    echo "previews: $(basename "$script") failed" >&2
    status=1
  else
    # A warning the script expects (its line says "# warns: why") is the
    # point of that line, not news to whoever runs make.
    awk -v script="$script" '
      BEGIN { n = 0; while ((getline text < script) > 0) if (text ~ /#[ \t]*warns:/) expected[++n] = 1; else ++n }
      {
        line = index($0, script ":") == 1 ? substr($0, length(script) + 2) + 0 : 0
        if (!(line in expected) || $0 !~ /: warning: /) print > "/dev/stderr"
      }
    ' "$errors"
  fi
  rm -f "$errors"
  case $script in
    "$here"/scenarios/*)
      while IFS= read -r line; do
        case $line in
          "wrote "*.png) pictures+=("${line#wrote }") ;;
        esac
      done <"$log" ;;
  esac
  rm -f "$log"
done

if [ ${#pictures[@]} -eq 0 ]; then
  echo "previews: no scenario wrote a snapshot" >&2
  exit 1
fi
"$gaugehost" sheet "$out/contact-sheet.png" "${pictures[@]}" >/dev/null
echo "previews: ${#pictures[@]} snapshots and contact-sheet.png in $out"
exit $status
