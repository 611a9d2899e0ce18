#!/usr/bin/env bash
# wine-run.sh [--win64] PROGRAM [ARGS...]
# Runs a Windows program under Wine, quietly, in the project's own prefix, with
# an ALSA null device so that DirectSound works without a sound card. With
# --win64, a 64-bit program in a 64-bit prefix of its own.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wine=wine
arch=win32
state=${GAUGE_WINE_HOME:-$here/build/wine}
if [ "${1:-}" = --win64 ]; then
  shift
  wine=wine64
  [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
  arch=win64
  state=${GAUGE_WINE_HOME:-$here/build/wine64}
fi
mkdir -p "$state"
[ -f "$state/.asoundrc" ] || printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$state/.asoundrc"
export HOME=$state
export WINEPREFIX=$state/prefix
export WINEARCH=$arch
export WINEDEBUG=-all
# No debugger: a program that crashes ends at once with its exception
# instead of waiting in winedbg until the test's time limit.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export DISPLAY=
# Several of us may start at once (ctest runs the test shards side by side):
# one makes the prefix, the others wait for it.
exec 9>"$state/.prefix-lock"
flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # First use: make the prefix once, then wait until its server has written it.
  # The null graphics driver gives windows without a display: the sound tests
  # make one active, as the simulator's main window is.
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
  wineserver -w || true
fi
exec 9>&-
exec "$wine" "$@"
