#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the project's own prefix, with
# an ALSA null device so that DirectSound works without a sound card.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
state=${GAUGE_WINE_HOME:-$here/build/wine}
mkdir -p "$state"
[ -f "$state/.asoundrc" ] || printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$state/.asoundrc"
export HOME=$state
export WINEPREFIX=$state/prefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # First use: make the prefix once, then wait until its server has written it.
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi
exec wine "$@"
