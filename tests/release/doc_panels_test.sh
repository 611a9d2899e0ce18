#!/usr/bin/env bash
# The panel files the docs show a reader pass the check they would run on
# them: every ```ini block of README.md and docs/gauges.md that is a whole
# panel file (it has a [Window..] section; a lone gauge line is one to
# paste, which gaugehost info's test holds to the module), through
# `gaugehost panel --check` with no warning.
#
#   doc_panels_test.sh GAUGEHOST MODULES SOURCE_DIR
set -euo pipefail
gaugehost=$1 modules=$2 source_dir=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/gauge-doc-panels.XXXXXXXX")
trap 'rm -rf "$work"' EXIT

blocks=0 failed=0
for doc in README.md docs/gauges.md; do
  # Each block to a file named by the line it starts at.
  awk -v out="$work" -v doc="${doc//\//_}" '
    /^```ini$/ { file = out "/" doc "-" NR ".cfg"; next }
    /^```/ { file = ""; next }
    file != "" { print > file }' "$source_dir/$doc"
done
for cfg in "$work"/*.cfg; do
  [ -e "$cfg" ] || continue
  grep -qi '^\[window' "$cfg" || continue
  blocks=$((blocks + 1))
  where=$(basename "$cfg" .cfg)
  where="${where%-*} at line ${where##*-}"
  if ! "$gaugehost" panel "$cfg" --check --modules "$modules" >"$work/out" 2>&1 || grep -q warning "$work/out"; then
    echo "doc_panels_test: the panel of ${where/_//} does not pass --check:" >&2
    cat "$work/out" >&2
    failed=$((failed + 1))
  fi
done
[ "$blocks" -gt 0 ] || { echo "doc_panels_test: no panel file found in the docs" >&2; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "doc_panels_test: $blocks panel files of the docs pass --check"
