#!/usr/bin/env bash
# Brings the toolchain from Debian's packages. Safe to run again: it only
# installs what is missing. Needs root (or sudo) on a Debian machine.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  clang libclang-rt-14-dev llvm clang-format-14
  googletest libgtest-dev libbenchmark-dev valgrind
  libstb-dev fonts-liberation help2man libunicorn-dev libcpp-httplib-dev zip
  wine wine32:i386 wine64
  emscripten esbuild chromium
)
# The web page's tests run on node and npm. A machine whose node came from
# elsewhere (with its own npm) keeps it: Debian's npm would ask for Debian's
# node in its place.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# 32-bit Wine, which runs the modules we ship, needs a machine that executes
# 32-bit x86 programs: where the kernel refuses them, qemu-user does it.
bash "$(dirname "$0")/setup-i386.sh"

# puppeteer-core for the browser tests, in the project's own folder, pinned
# by its lock file. It drives Debian's chromium: no browser is downloaded.
web_test="$(dirname "$0")/../web/test"
if [ ! -d "$web_test/node_modules/puppeteer-core" ]; then
  echo "install-deps: installing puppeteer-core into web/test/"
  (cd "$web_test" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
exit 0
