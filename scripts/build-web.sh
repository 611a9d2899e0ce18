#!/usr/bin/env bash
# Builds the demo panel's web page into dist/web/ with Debian's emscripten
# (web/CMakeLists.txt, in build/web). Needs the native build's rcembed.
#   --optional: where emscripten or esbuild cannot run, say so and leave dist/web/ out
#               instead of failing (what `make` does).
set -euo pipefail
cd "$(dirname "$0")/.."
optional=0
[ "${1:-}" = "--optional" ] && optional=1
# Debian's emcc finds its node modules only here.
export NODE_PATH=/usr/share/nodejs
jobs=${JOBS:-$(nproc)}

if ! emcc --version >/dev/null 2>&1; then
  echo "web: emscripten (emcc) cannot run here; the web page is not built (scripts/install-deps.sh installs it)"
  [ $optional = 1 ] && exit 0
  exit 1
fi
if ! esbuild --version >/dev/null 2>&1; then
  echo "web: esbuild cannot run here, so the page's scripts cannot be bundled; the web page is not built (scripts/install-deps.sh installs it)"
  [ $optional = 1 ] && exit 0
  exit 1
fi
# emcmake's own test emulator passes node a flag Node 20 rejects; wasm run
# under this node needs fetch off.
# emcmake says the command it runs on every run: shown only when it fails.
if ! configured=$(emcmake cmake -S web -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch" 2>&1); then
  echo "$configured" >&2
  exit 1
fi
cmake --build build/web -j "$jobs"
# Only what changed is copied, and what the page no longer has is removed,
# so that a make with nothing changed leaves dist/web/ as it was.
mkdir -p dist/web
# The page's own scripts go out as one file, page.js: main.js and every
# module it imports, in the order the imports give. A browser opens six
# connections to a server, and the program takes one of them for most of
# the load; scripts fetched one by one queued behind it and came in late,
# and the first picture with them. A classic script, not a module, so that
# a page opened as a file still runs it and says it must be served.
for file in web/page/*.js; do
  name=$(basename "$file")
  case $name in main.js | audio-worklet.js) continue ;; esac  # the bundle's start; the sound's own thread loads the other
  if ! grep -q "from './$name'" web/page/*.js; then
    echo "web: $file is imported by no script of the page: import it where it is used" >&2
    exit 1
  fi
done
esbuild web/page/main.js --bundle --format=iife --target=es2020 --banner:js="'use strict';" \
  --log-level=warning --outfile=build/web/page.js
changed=0
# The README goes with the page, which links to it for the release.
page=(build/web/panel.js build/web/panel.wasm build/web/sounds.bin build/web/page.js web/page/index.html web/page/style.css
  web/page/audio-worklet.js README.md)
for file in "${page[@]}"; do
  if ! cmp -s "$file" "dist/web/$(basename "$file")"; then
    cp "$file" dist/web/
    changed=1
  fi
done
for old in dist/web/*; do
  keep=0
  for file in "${page[@]}"; do [ "$(basename "$file")" = "$(basename "$old")" ] && keep=1; done
  if [ $keep = 0 ]; then
    rm -rf "$old"
    changed=1
  fi
done
if [ $changed = 1 ]; then
  echo "web page in dist/web/ (open it with: python3 -m http.server -d dist/web)"
fi
