#!/usr/bin/env bash
# The browser checks of the demo panel page (web/test/check-web.js): the
# native host runs panels/demo/clicks.txt for the pictures the page must
# match, then headless chromium drives the page served from 127.0.0.1.
#   --measure: print the page's figures for docs/performance.md instead.
#   --screenshot DIR: write the live page at a desktop's and a phone's size
#               to DIR/web-desktop.png and DIR/web-phone.png instead.
# Skips, saying why, where chromium or emscripten cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
chromium=${CHROMIUM:-/usr/bin/chromium}

if ! "$chromium" --headless --no-sandbox --version >/dev/null 2>&1; then
  echo "check-web: skipped: chromium cannot run here ($chromium)"
  exit 0
fi
if [ ! -f dist/web/panel.wasm ]; then
  if ! NODE_PATH=/usr/share/nodejs emcc --version >/dev/null 2>&1; then
    echo "check-web: skipped: emscripten cannot run here, so there is no dist/web/"
    exit 0
  fi
  bash scripts/build-web.sh
fi
if [ ! -d web/test/node_modules/puppeteer-core ]; then
  (cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
# The same run, writing its sound too (the script itself stays one the
# Windows build can play): the page must play it sample for sample.
{ sed "s#^panel panel.cfg#panel $PWD/panels/demo/panel.cfg#" panels/demo/clicks.txt; echo "sound clicks.wav"; } \
  > "$pictures/clicks.txt"
build/native/host/gaugehost run "$pictures/clicks.txt" --out "$pictures" --root "$PWD/panels/demo" \
  --modules build/native/modules >/dev/null
CHROMIUM=$chromium node web/test/check-web.js dist/web "$pictures" panels/demo/clicks.txt "$@"
