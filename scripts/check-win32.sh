#!/usr/bin/env bash
# Runs the Windows build of the tests, and the Windows validator on the
# delivered modules in dist/, under 32-bit Wine against the real .gau files.
# Wine needs a machine that executes 32-bit x86 code: natively, or through
# the qemu-user handler scripts/setup-i386.sh registers where the kernel
# refuses it. It never skips: if neither way works, it fails and says why.
set -uo pipefail
cd "$(dirname "$0")/.."
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  echo "check-win32: FAILED - this machine cannot execute 32-bit x86 programs, so 32-bit Wine cannot run." >&2
  echo "check-win32: run 'bash scripts/install-deps.sh' (as root) to set up the emulation; it says why when it cannot." >&2
  exit 1
fi
echo "check-win32: 32-bit x86 programs run $(bash scripts/i386-runner.sh)"
start=$SECONDS
GAUGE_WIN32_MODULES=$(pwd)/build/win32/modules ctest --preset win32 -j "${JOBS:-4}" || exit 1
# The validator loads the delivered files themselves; Wine sees / as Z:.
modules=()
for m in dist/*.gau; do modules+=("Z:$(pwd)/$m"); done
bash scripts/wine-run.sh build/win32/host/gaugehost.exe validate --level normal "${modules[@]}" || exit 1
echo "check-win32: passed in $((SECONDS - start)) s"
