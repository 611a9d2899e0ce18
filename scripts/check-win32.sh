#!/usr/bin/env bash
# Runs the Windows build of the tests, and the Windows validator on the
# delivered modules in dist/, under Wine against the real .gau files.
# Wine needs a machine that can execute 32-bit x86 code; where the kernel
# refuses it (some virtual machines do), the Windows tests stay built but
# cannot run, and this says so plainly instead of failing the whole check.
set -uo pipefail
cd "$(dirname "$0")/.."
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  echo "check-win32: SKIPPED - this machine cannot execute 32-bit x86 programs, so Wine cannot run."
  echo "check-win32: the Windows tests are built in build/win32/tests; run 'make check' on a machine with 32-bit support."
  exit 0
fi
GAUGE_WIN32_MODULES=$(pwd)/build/win32/modules ctest --preset win32 || exit 1
# The validator loads the delivered files themselves; Wine sees / as Z:.
modules=()
for m in dist/*.gau; do modules+=("Z:$(pwd)/$m"); done
exec bash scripts/wine-run.sh build/win32/host/gaugehost.exe validate --level normal "${modules[@]}"
