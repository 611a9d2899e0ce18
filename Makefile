# The two commands of the README:
#   make        installs what is missing, builds the six modules into dist/,
#               renders their previews, builds the web page into dist/web/
#               and takes its pictures at a desktop's and a phone's size
#   make check  runs every test: native, with sanitizers, under Wine (the
#               32-bit build, through qemu-user where the kernel cannot run
#               it, and a 64-bit build of the same sources), the delivered
#               modules in the x86 emulator against the native ones (fixed
#               and generated scripts), the
#               validator on every module, and bounded fuzz runs of the wave parser, the module
#               file reader, the panel file reader, scenario scripts and the
#               trace writer (two minutes shared), the demo panel's web
#               page in headless chromium, and two checks of the sources:
#               every contract number named, every file formatted
JOBS ?= $(shell nproc)

.PHONY: all deps native win32 win64 asan dist dist-files web check bench install install-files uninstall clean release release-files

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

# The builds first; then, in a make that sees what they built, only the
# files of dist/ whose sources changed: a second make redraws and copies
# nothing.
dist: win32 native
	@JOBS=$(JOBS) bash scripts/build-web.sh --optional
	@$(MAKE) --no-print-directory dist-files

built_gau := $(wildcard build/win32/modules/*.gau)
dist_gau := $(patsubst build/win32/modules/%,dist/%,$(built_gau))
preview_sources := build/native/host/gaugehost scripts/previews.sh \
  $(wildcard build/native/modules/*.so build/native/platform/*.so scenarios/*.txt panels/*/*)

web_page := $(wildcard dist/web/*)

dist-files: $(dist_gau) dist/gaugehost.1 dist/preview/contact-sheet.png build/dist-modules.listed \
  $(if $(web_page),dist/preview/web-desktop.png)
	@:

dist/%.gau: build/win32/modules/%.gau
	@mkdir -p dist
	cp $< $@

dist/gaugehost.1: build/native/host/gaugehost.1
	@mkdir -p dist
	cp $< $@

dist/preview/contact-sheet.png: $(preview_sources)
	bash scripts/previews.sh build/native dist/preview

# The live page at a desktop's and a phone's size, for the README (skipped,
# saying why, where chromium is missing); after the previews, which clear
# the folder's pictures.
dist/preview/web-desktop.png: $(web_page) scripts/check-web.sh dist/preview/contact-sheet.png
	bash scripts/check-web.sh --screenshot dist/preview

build/dist-modules.listed: $(dist_gau)
	@echo "modules in dist/:"; ls -l dist/*.gau
	@touch $@

# A previews run that failed leaves no contact sheet, so the next make tries again.
.DELETE_ON_ERROR:

# Every tree built once, then one ctest call runs every check side by side
# and reports them together (tests/checks/CMakeLists.txt lists them with
# their labels; `ctest --preset check -L win32` runs one kind).
check: dist asan win64
	GAUGE_WIN32_MODULES=$(CURDIR)/build/win32/modules ctest --preset check -j $(JOBS)

# The zip a simulator user installs from, dist/release/<name>-<version>.zip:
# the delivered modules, README.txt, an example panel.cfg and LICENSE
# (release/, cmake/Release.cmake). Neither the web page nor the previews.
release: win32 native
	@$(MAKE) --no-print-directory release-files

release-files: $(dist_gau)
	cmake --build --preset native --target release

# The demo panel in a web browser (web/): the host, the model and the six
# modules compiled with Debian's emscripten into dist/web/. `make` builds it
# where emscripten can run and says so where it cannot.
web: native
	JOBS=$(JOBS) bash scripts/build-web.sh

# Performance figures (not a test): Google Benchmark, callgrind, module sizes.
# BENCH_PIN=CORE times them on that one core, each the median of three runs.
bench: dist
	BENCH_PIN=$(BENCH_PIN) bash scripts/bench.sh

# gaugehost, its modules (native and delivered), its manual page, docs/ and
# the demo panel under PREFIX (DESTDIR honoured), laid out as
# cmake/Install.cmake says, so that the installed gaugehost finds its
# modules beside itself. Builds only what it installs: no tests, previews
# or web page. The list of what it installed stays in the installed copy,
# and `make uninstall` removes exactly that.
PREFIX ?= /usr/local
install: deps
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS) --target gauge_installed
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -j $(JOBS) --target gauge_module_files
	@$(MAKE) --no-print-directory install-files

install-files: $(dist_gau)
	DESTDIR="$(DESTDIR)" cmake --install build/native --prefix "$(PREFIX)" >/dev/null
	@mkdir -p "$(DESTDIR)$(PREFIX)"
	@bash scripts/install-manifest.sh record "$(DESTDIR)$(PREFIX)" "$(PREFIX)" build/native/install_manifest.txt

uninstall:
	@bash scripts/install-manifest.sh remove "$(DESTDIR)$(PREFIX)"

clean:
	rm -rf build dist
