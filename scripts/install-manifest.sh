#!/usr/bin/env bash
# The list of what `make install` put under a prefix, kept in the installed
# copy itself, so that `make uninstall` removes exactly that, also after the
# build folder is gone.
#
#   install-manifest.sh record ROOT PREFIX CMAKE_MANIFEST
#   install-manifest.sh remove ROOT
#
# ROOT is DESTDIR and PREFIX together. The list holds paths relative to
# ROOT (cmake lists them under PREFIX, without DESTDIR); it is the last file
# removed. Folders are removed only where they are gaugehost's own
# and left empty.
set -euo pipefail
verb=${1:-} root=${2:-}
[ -n "$root" ] || { echo "usage: install-manifest.sh record ROOT PREFIX CMAKE_MANIFEST | remove ROOT" >&2; exit 2; }
list="share/gaugehost/installed-files.txt"
own_folders=(share/gaugehost share/doc/gaugehost lib/gaugehost)

case "$verb" in
  record)
    prefix=${3:?the prefix} manifest=${4:?the manifest cmake --install wrote}
    {
      # cmake ends its list without a line end: the last line counts too.
      while IFS= read -r path || [ -n "$path" ]; do
        case "$path" in
          "$root"/*) echo "${path#"$root"/}" ;;
          "$prefix"/*) echo "${path#"$prefix"/}" ;;
          *) echo "install-manifest: $path lies outside $prefix" >&2; exit 1 ;;
        esac
      done <"$manifest"
      echo "$list"
    } | LC_ALL=C sort -u >"$root/$list.new"
    mv "$root/$list.new" "$root/$list"
    echo "gaugehost installed in $root ($(wc -l <"$root/$list") files, listed in $root/$list)"
    ;;
  remove)
    [ -f "$root/$list" ] || { echo "install-manifest: no $root/$list: nothing of gaugehost is installed there" >&2; exit 1; }
    while IFS= read -r path; do
      [ "$path" = "$list" ] || rm -f -- "$root/$path"
    done <"$root/$list"
    rm -f -- "$root/$list"
    for folder in "${own_folders[@]}"; do
      [ -d "$root/$folder" ] && find "$root/$folder" -depth -type d -empty -delete
    done
    echo "gaugehost removed from $root"
    ;;
  *) echo "usage: install-manifest.sh record ROOT PREFIX CMAKE_MANIFEST | remove ROOT" >&2; exit 2 ;;
esac
