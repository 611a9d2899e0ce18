#!/usr/bin/env bash
# Runs the Windows side of the sources under 64-bit Wine: the test program,
# and the validator on the 64-bit builds of the six modules. The modules we
# ship are the 32-bit build, which check-win32.sh runs (through qemu-user
# where the kernel cannot run 32-bit code, and then without the write watch);
# this leg runs on the processor itself, so that every check also goes
# through the real Windows loader, resources, wsprintfA and DirectSound with
# every store into a partner's named variable seen.
set -euo pipefail
cd "$(dirname "$0")/.."
GAUGE_WIN32_MODULES=$(pwd)/build/win32/modules ctest --preset win64 -j 4
# Wine sees / as Z:.
modules=()
for m in build/win64/modules/*.gau; do modules+=("Z:$(pwd)/$m"); done
bash scripts/wine-run.sh --win64 build/win64/host/gaugehost.exe validate --level normal "${modules[@]}"
