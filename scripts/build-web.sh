#!/usr/bin/env bash
# Builds the demo panel's web page into dist/web/ with Debian's emscripten
# (web/CMakeLists.txt, in build/web). Needs the native build's rcembed.
#   --optional: where emscripten cannot run, say so and leave dist/web/ out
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
# The page's own scripts go out as one file, page.js, in this order: each
# uses what the ones before it define. A browser opens six connections to a
# server, and the program takes one of them for most of the load; eight
# scripts queued behind it and came in late, and the first picture with them.
# Each script is strict, and the first one's 'use strict' makes the whole.
scripts=(controls.js screen.js help.js log.js aircraft-table.js app.js own-panel.js window-list.js placing.js served.js)
for file in web/page/*.js; do
  name=$(basename "$file")
  case " ${scripts[*]} audio-worklet.js " in
    *" $name "*) ;;
    *) echo "web: $file is in no list: add it to the scripts of scripts/build-web.sh" >&2; exit 1 ;;
  esac
done
for name in "${scripts[@]}"; do
  echo "// ---- $name ----"
  cat "web/page/$name"
done > build/web/page.js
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
