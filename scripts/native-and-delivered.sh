# Sourced by the scripts that run the native modules against the delivered
# .gau: from their arguments [BUILD] [DELIVERED] and $here, sets `build`,
# `delivered` (default the win32 build's modules, else dist/) and
# `gaugehost`, or ends the script with status 2 saying what is missing.
# $checker names the script in that message.
build=${1:-$here/build/native}
delivered=${2:-}
if [ -z "$delivered" ]; then
  delivered=$here/build/win32/modules
  [ -d "$delivered" ] || delivered=$here/dist
fi
gaugehost=$build/host/gaugehost
if [ ! -x "$gaugehost" ] || ! ls "$delivered"/*.gau >/dev/null 2>&1; then
  echo "$checker: needs $gaugehost and the delivered .gau files in $delivered" >&2
  exit 2
fi
