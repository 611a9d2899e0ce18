# The two commands of the README:
#   make        installs what is missing, builds the six modules into dist/
#               and renders their previews
#   make check  runs every test: native, with sanitizers, under Wine (the
#               32-bit build where the machine runs 32-bit code, a 64-bit
#               build of the same sources everywhere), the validator on every
#               module, and bounded fuzz runs of the wave parser, the module
#               file reader, the panel file reader, scenario scripts and the
#               trace writer (two minutes shared)
JOBS ?= $(shell nproc)

.PHONY: all deps native win32 win64 asan dist web check bench clean

all: dist

deps:
	@bash scripts/install-deps.sh

native: deps
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

win32: deps
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -j $(JOBS)

win64: deps
	cmake --preset win64 >/dev/null
	cmake --build --preset win64 -j $(JOBS)

dist: win32 native
	@mkdir -p dist
	@cp build/win32/modules/*.gau dist/
	@cp build/native/host/gaugehost.1 dist/
	bash scripts/previews.sh build/native dist/preview
	@echo "modules in dist/:"; ls -l dist/*.gau

check: dist asan win64
	GAUGE_WIN32_MODULES=$(CURDIR)/build/win32/modules ctest --preset native -j $(JOBS)
	GAUGE_WIN32_MODULES=$(CURDIR)/build/win32/modules ctest --preset asan -j $(JOBS)
	# The delivered files' rules, and their native builds exercised under
	# ASan, UBSan and LeakSanitizer (which reports what the repeated loads and
	# unloads left behind when gaugehost exits).
	build/asan/host/gaugehost validate --level normal --modules build/asan/modules dist/*.gau
	bash scripts/check-win32.sh
	bash scripts/check-win64.sh
	bash scripts/fuzz.sh 120

# The demo panel in a web browser (web/): the host, the model and the six
# modules compiled with Debian's emscripten into dist/web/. Its tools
# (rcembed) come from the native build. emcc needs Debian's node modules.
web: native
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B build/web -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch" >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build build/web -j $(JOBS)
	@rm -rf dist/web && mkdir -p dist/web
	@cp build/web/panel.js build/web/panel.wasm web/page/* dist/web/
	@echo "web page in dist/web/: python3 -m http.server -d dist/web"

# Performance figures (not a test): Google Benchmark, callgrind, module sizes.
bench: dist
	bash scripts/bench.sh

clean:
	rm -rf build dist
