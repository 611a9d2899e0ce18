#!/usr/bin/env bash
# The delivered bytes: every .gau in each FOLDER given (the Windows build's
# modules/, dist/) has the SHA-256 that delivered.sha256 keeps for it, and
# every file that list names is there. A module whose bytes change on
# purpose changes its line in delivered.sha256 in the same commit.
#   scripts/check-delivered.sh FOLDER...
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sums=$here/delivered.sha256
[ $# -gt 0 ] || { echo "check-delivered: usage: check-delivered.sh FOLDER..." >&2; exit 2; }
mapfile -t listed < <(grep -v '^#' "$sums" | awk 'NF == 2 { print $2 }')
[ ${#listed[@]} -gt 0 ] || { echo "check-delivered: $sums lists no module" >&2; exit 2; }
status=0
for folder in "$@"; do
  if [ ! -d "$folder" ]; then
    echo "check-delivered: no folder $folder" >&2
    status=1
    continue
  fi
  # A module the list does not know is as wrong as one whose bytes differ.
  for file in "$folder"/*.gau; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    printf '%s\n' "${listed[@]}" | grep -qxF "$name" ||
      { echo "check-delivered: $file has no line in $sums" >&2; status=1; }
  done
  if ! (cd "$folder" && grep -v '^#' "$sums" | sha256sum --check --strict --quiet); then
    echo "check-delivered: the modules in $folder are not the bytes $sums keeps" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-delivered: ${#listed[@]} modules in $* have the bytes delivered.sha256 keeps"
exit $status
