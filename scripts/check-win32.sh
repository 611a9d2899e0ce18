#!/usr/bin/env bash
# Runs the Windows build of the tests, and the Windows validator on the
# delivered modules in dist/, under 32-bit Wine against the real .gau files.
# Wine needs a machine that executes 32-bit x86 code: natively, or through
# the qemu-user handler scripts/setup-i386.sh registers where the kernel
# refuses it. It never skips: if neither way works, it fails and says why.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  echo "check-win32: FAILED - this machine cannot execute 32-bit x86 programs, so 32-bit Wine cannot run." >&2
  echo "check-win32: 'bash scripts/install-deps.sh' (as root) sets up the emulation, or says why it cannot." >&2
  exit 1
fi
echo "check-win32: 32-bit x86 programs run $(bash scripts/i386-runner.sh)"
start=$SECONDS
if [ ! -f "${GAUGE_WINE_HOME:-build/wine}/prefix/system.reg" ]; then
  # A new prefix alone first, so that a Wine that cannot start says so once.
  bash scripts/wine-run.sh cmd /c exit || { echo "check-win32: FAILED - 32-bit Wine does not start" >&2; exit 1; }
  echo "check-win32: a new Wine prefix took $((SECONDS - start)) s"
fi

# The validator and the test shards side by side: each is a few Wine
# processes that spend most of their time starting.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The validator loads the delivered files themselves; Wine sees / as Z:.
modules=()
for m in dist/*.gau; do modules+=("Z:$(pwd)/$m"); done
bash scripts/wine-run.sh build/win32/host/gaugehost.exe validate --level normal "${modules[@]}" >"$log" 2>&1 &
validator=$!
rm -f build/win32/tests/shard-*.xml
GAUGE_WIN32_MODULES=$(pwd)/build/win32/modules ctest --preset win32 -j 4
tests=$?
# A test that cannot hold here skips with its reason; none goes unnamed.
awk '/<testcase /  { match($0, / name="[^"]*"/); test = substr($0, RSTART + 7, RLENGTH - 8)
                     match($0, /classname="[^"]*"/); test = substr($0, RSTART + 11, RLENGTH - 12) "." test }
     /<skipped /   { match($0, /message="[^"]*"/); why = substr($0, RSTART + 9, RLENGTH - 10)
                     gsub(/&#x0A;/, " ", why); gsub(/&apos;/, "\047", why); gsub(/&quot;/, "\"", why)
                     gsub(/&lt;/, "<", why); gsub(/&gt;/, ">", why); gsub(/&amp;/, "\\&", why)
                     print "check-win32: skipped " test ": " why }' build/win32/tests/shard-*.xml 2>/dev/null
wait "$validator"
validated=$?
cat "$log"
if [ "$tests" -ne 0 ] || [ "$validated" -ne 0 ]; then
  echo "check-win32: FAILED (tests $([ "$tests" -eq 0 ] && echo passed || echo failed)," \
    "validator $([ "$validated" -eq 0 ] && echo passed || echo failed)) after $((SECONDS - start)) s" >&2
  exit 1
fi
echo "check-win32: passed in $((SECONDS - start)) s"
