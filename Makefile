# Set-up, build, run and test. Every goal first installs what it needs and
# is missing (tools/install-deps.sh), once for all the goals on the command
# line and before anything else, so the goals are safe alone and under -j
# (all but `clean`, which belongs on a command line of its own).
#
# Every build has a folder of its own under build/, each configured only by
# its own goal (docs/architecture.md, "Build folders"); the tests find the
# others there. build/ itself is the host's Release build: the programs,
# their man pages, the tests and the benchmarks.
BUILD := build
# The host's build again with AddressSanitizer and UBSan, for its tests.
SANITIZE_BUILD := $(BUILD)/sanitize
# INTRO.COM, the intro as a real-mode DOS program, and the programs its
# tests in DOSBox run.
DOS_BUILD := $(BUILD)/dos
DOS_FLAGS := -DCMAKE_TOOLCHAIN_FILE=platform/dos/toolchain.cmake
# The browser build: its emscripten build (with conformance.js, the
# platform's checks for node, the wasm's runner as morv-intro-capture for
# node, and the page as one file, morv-intro.html), and the static folder
# it makes.
WEB_BUILD := $(BUILD)/wasm
WEB_DIR := $(BUILD)/web
# The build of the package's programs, with Debian's build flags (hardening
# included) as dpkg-buildflags gives them, and the package and the sources
# as make release makes them, with their checksums, for the release's
# tests (make test).
PACKAGE_BUILD := $(BUILD)/package
TEST_DIST := $(BUILD)/release
# The release (make release): the folder it fills, and the version its
# files are named by (tools/version.sh reads it from CMakeLists.txt).
DIST := dist
VERSION := $(shell tools/version.sh)
PORT ?= 8086
JOBS := $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := -G Ninja -DINTRO_WERROR=ON

# What each goal needs installed (tools/install-deps.sh's uses); plain
# `make` is `make build`.
uses_configure := build
uses_build := build
uses_run := build
uses_test := test
uses_test-release := test
uses_test-sanitize := test
uses_bench := bench
uses_bench-dos := bench test
uses_media := build web browser
uses_web := build web
uses_serve-web := build web
uses_bench-web := build web browser
uses_format := format
uses_dos := dos
uses_dos-run := dos dosbox
uses_dos-archive := dos
uses_deps := build
uses_release := build release web dos
uses_package := build release
uses_package-build := build release
uses_web-archive := build web release
uses_source-archive := release
uses_release-test-files := build release web dos
USES = $(sort $(foreach goal,$(or $(MAKECMDGOALS),build),$(uses_$(goal))))

.DEFAULT_GOAL := build
.PHONY: deps configure build run test test-release test-sanitize dos dos-run \
  dos-archive bench bench-dos web serve-web bench-web media format clean release \
  package package-build web-archive source-archive release-test-files

deps:
	@tools/install-deps.sh $(USES)

# The two programs and their man pages; `make test` builds the rest of the
# same folder.
configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs

run: build
	@tools/run.sh $(BUILD)

# The two suites, the Release build's and the sanitizer build's (which also
# compares its runs with the Release build's). `make test` runs one after
# the other in one recipe, also under -j: each ctest takes every core, and
# the browser's pacing checks need room. A test that skips fails them as
# one that fails does (tools/ctest-all.sh): everything the tests need is
# installed first.
define release_suite
	cmake --build $(BUILD) -j $(JOBS)
	tools/ctest-all.sh $(BUILD) --output-on-failure -j $(JOBS)
endef
define sanitize_suite
	cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug \
	  -DINTRO_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  tools/ctest-all.sh $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)
endef

test: build dos web release-test-files
	$(release_suite)
	$(sanitize_suite)

test-release: build dos web release-test-files
	$(release_suite)

test-sanitize: build dos
	$(sanitize_suite)

# build/dos/INTRO.COM (and the test programs under build/dos/tests), with
# Debian's g++ for real mode; dos-run plays it in DOSBox in a window.
dos: deps
	cmake -S . -B $(DOS_BUILD) $(CMAKE_FLAGS) $(DOS_FLAGS)
	cmake --build $(DOS_BUILD) -j $(JOBS)
	@ls -l $(DOS_BUILD)/INTRO.COM

# From the build folder, so DOSBox's screenshots (Ctrl+F5) go to
# $(DOS_BUILD)/capture/ rather than into the sources. DOSBox stays at its
# prompt afterwards, with the intro's closing text on the screen, until
# `exit` is typed or the window is closed.
dos-run: dos
	cd $(DOS_BUILD) && dosbox -conf $(CURDIR)/platform/dos/dosbox.conf \
	  INTRO.COM

# The archive for DOS users, as the DOS build writes it (INTRO.COM,
# README.TXT, FILE_ID.DIZ, DOSBOX.CFG), copied into dist/.
dos-archive: dos
	mkdir -p $(DIST)
	cp "$$(cat $(DOS_BUILD)/dos-archive.name)" $(DIST)/
	@ls -l $(DIST)/$$(basename "$$(cat $(DOS_BUILD)/dos-archive.name)")

# Benchmarks (figures for the README, never asserted): the per-frame
# figures beside their floors, whole runs of morv-intro-capture, and the bytes
# the terminal is sent per picture.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target morv-intro-capture frame_bench \
	  run-stats terminal-bytes
	$(BUILD)/bench/frame_bench --benchmark_repetitions=5 \
	  --benchmark_report_aggregates_only=true
	bench/whole-run.sh $(BUILD) 10
	$(BUILD)/bench/terminal-bytes

# INTRO.COM's pace in DOSBox on its normal core as a 386: the zoom's frames a
# retrace at 3,000, 6,000, 12,000, 20,000 and 40,000 cycles, three runs of
# each, from DOSBox's screenshots matched to the emulated PC's pictures.
bench-dos: configure dos
	cmake --build $(BUILD) -j $(JOBS) --target dosbox-pace
	$(BUILD)/bench/dosbox-pace --runs 3

# The intro for the browser: a static folder, $(WEB_DIR), that any web
# server can serve as it is and that plays opened from disk; and in
# $(WEB_BUILD) conformance.js, the runner and the page as one file. The
# host's morv-intro-capture records the page's preview picture. SITE=URL:
# the address the folder is served from, which a link's preview needs.
web: build
	emcmake cmake -S . -B $(WEB_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	  -DINTRO_WEB_DIR=$(CURDIR)/$(WEB_DIR) \
	  -DINTRO_CAPTURE=$(CURDIR)/$(BUILD)/morv-intro-capture \
	  "-DINTRO_SITE=$(SITE)"
	cmake --build $(WEB_BUILD) -j $(JOBS)

serve-web: web
	@echo "Serving the intro on http://127.0.0.1:$(PORT)/ (Ctrl-C ends it)"
	@python3 -m http.server $(PORT) --bind 127.0.0.1 --directory $(WEB_DIR)

# The browser build's figures: its gzipped size (and the page as one
# file's), the first picture after navigation and Chromium's CPU over 20 s
# of the scroller.
bench-web: web
	INTRO_WEB_DIR=$(WEB_DIR) INTRO_WEB_PAGE_FILE=$(WEB_BUILD)/morv-intro.html \
	  node bench/web.mjs

# The README's pictures, committed under media/: the zoom and eight seconds
# of the scroller (retraces 0 to 712) as a 4:3 GIF, a 4:3 still of the baked
# logo with the scroller at retrace 480, the font sheet, and the page in
# headless Chromium.
media: build web
	cmake --build $(BUILD) --target font-sheet
	mkdir -p media
	$(BUILD)/morv-intro-capture --key-at 713 --gif media/intro.gif --to 712 \
	  --aspect > /dev/null
	rm -rf $(BUILD)/media-still
	$(BUILD)/morv-intro-capture --key-at 500 --out $(BUILD)/media-still \
	  --png 480 --aspect > /dev/null
	cp $(BUILD)/media-still/retrace-000480.png media/still.png
	cp $(BUILD)/font-sheet.png media/font-sheet.png
	INTRO_WEB_DIR=$(WEB_DIR) node tools/web-screenshot.mjs media/page.png
	@ls -l media

# The release, in $(DIST)/: the Debian package, the browser build's folder
# as a zip, the page as one file, the DOS archive, the sources, and
# SHA256SUMS of them all (tools/release/assemble.sh). The folder is emptied
# first, so the checksums cover this release alone.
release: package-build web dos
	tools/release/assemble.sh $(DIST) $(PACKAGE_BUILD) $(WEB_DIR) \
	  $(WEB_BUILD) $(DOS_BUILD)
	@ls -l $(DIST)

# $(DIST)/morv-intro_VERSION_ARCH.deb, from its own build of the programs;
# one that lintian finds an error in is not kept.
package: package-build
	deb=$$(tools/release/deb.sh $(PACKAGE_BUILD) $(DIST)) && \
	  { lintian --fail-on error "$$deb" || { rm -f "$$deb"; exit 1; }; }

package-build: deps
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	  cmake -S . -B $(PACKAGE_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CXX_FLAGS=$$CPPFLAGS $$CXXFLAGS" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$LDFLAGS"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target programs make-icons

# $(DIST)/morv-intro-VERSION-web.zip: build/web/ for a web server.
web-archive: web
	tools/release/web.sh $(WEB_DIR) $(DIST)

# $(DIST)/morv-intro-VERSION.tar.gz: the commit checked out.
source-archive: deps
	tools/release/sources.sh $(DIST)

# The release as `make release` writes it, into $(TEST_DIST) for the
# release's tests.
release-test-files: package-build web dos
	tools/release/assemble.sh $(TEST_DIST) $(PACKAGE_BUILD) $(WEB_DIR) \
	  $(WEB_BUILD) $(DOS_BUILD)

format: deps
	tools/check-format.sh . --fix

clean:
	rm -rf $(BUILD)
