# The two commands of the README: `make run` and `make test`. Everything else is a helper for them.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DIR ?= $(HOME)/.cache/ccache
# Units built with a precompiled header are cached only when ccache may skip what it cannot see through one.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# System libraries (fonts, the JavaScript engine) keep caches for the life of the process; see tests/lsan.supp.
# The window tests need no accessibility bus; without one the bridge only adds noise and start-up races.
export NO_AT_BRIDGE := 1
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
# WebKit is built without RTTI; see tests/ubsan.supp.
export UBSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/ubsan.supp:print_stacktrace=1
# Where the system's Node.js is older than the page's tools need, scripts/setup brings one into build/node; it
# removes that folder once the system's is new enough, so the system's is found past the missing folder.
export PATH := $(CURDIR)/build/node/bin:$(PATH)

RELEASE_DIR := build/release
DEBUG_DIR := build/debug
BENCH_DIR := build/bench

# Tests that open a window need a display; without one they run under a private Xvfb.
ifeq ($(DISPLAY)$(WAYLAND_DISPLAY),)
WITH_DISPLAY := xvfb-run -a -s "-screen 0 1920x1080x24"
else
WITH_DISPLAY :=
endif

.PHONY: all setup run test build-release build-debug test-native test-unit test-page test-e2e bench bench-program fuzz \
        fuzz-build fuzz-smoke golden lint lint-changed format format-check tidy tidy-changed eslint prettier-check \
        typecheck clean

all: build-release

setup:
	@scripts/setup

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBRA_TESTS=OFF

$(DEBUG_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLIMBRA_SANITIZE=ON \
	  -DGLIMBRA_FUZZ=ON

build-release: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# One sanitizer build, with clang, serves the tests and the fuzzers. A folder once configured with another
# compiler is set up anew rather than left building with it.
build-debug: setup
	@if [ -f $(DEBUG_DIR)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' $(DEBUG_DIR)/CMakeCache.txt; then \
	  echo "$(DEBUG_DIR) was configured with another compiler; configuring it anew with clang"; rm -rf $(DEBUG_DIR); fi
	@$(MAKE) --no-print-directory $(DEBUG_DIR)/build.ninja
	cmake --build $(DEBUG_DIR) -j $(JOBS)

# The display is checked before anything is installed or built, which takes many minutes on a first run.
run:
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "Glimbra Pro needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty)."; \
	  echo "Start it under Xvfb instead:  xvfb-run -a -s '-screen 0 1920x1080x24' make run"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory build-release
	$(RELEASE_DIR)/glimbra-pro

# The formatters and linters come first: they fail in seconds where the build takes minutes.
test: lint-changed build-debug test-native test-page test-e2e fuzz-smoke

# The windows of the tests keep off the accessibility bus: GTK finds it through the session bus and the display,
# which the tests share or replace, and its warnings would land in output the tests read.
test-native: build-debug
	cd $(DEBUG_DIR) && NO_AT_BRIDGE=1 $(WITH_DISPLAY) ctest --output-on-failure -j $(JOBS) --timeout 300

# The quick in-process suites alone (ctest label `unit`); `process` and `display` are the other labels.
test-unit: build-debug
	cd $(DEBUG_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300 -L unit

test-page: setup
	npx vitest run

test-e2e: build-debug
	$(WITH_DISPLAY) node tests/e2e/run.mjs $(DEBUG_DIR)/glimbra-pro

# Every benchmark runs and prints its figures even when one before it stops; the run fails at the end, naming those.
bench: setup
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLIMBRA_TESTS=OFF -DGLIMBRA_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@failed=""; \
	for b in $(BENCH_DIR)/bench_*; do echo "== $$b"; $(WITH_DISPLAY) $$b || failed="$$failed $$b"; done; \
	echo "== page"; node bench/page_bench.mjs || failed="$$failed page"; \
	echo "== page grid"; node bench/page_grid.mjs || failed="$$failed page-grid"; \
	$(MAKE) --no-print-directory bench-program || failed="$$failed page-against-the-program"; \
	if [ -n "$$failed" ]; then echo "== these benchmarks stopped:$$failed"; exit 1; fi

# The real page against the real program (release build, test bridge, Chromium) and a bare grid of the same cards.
bench-program: build-release
	@echo "== page against the program"; node bench/page_program.mjs $(RELEASE_DIR)/glimbra-pro

FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/*_fuzz.cpp)))
FUZZ_SMOKE_SECONDS ?= 4

# The fuzz targets are part of the debug build.
fuzz-build: build-debug

fuzz: fuzz-build
	@for f in $(FUZZ_TARGETS); do echo "== $$f"; $(DEBUG_DIR)/$$f -max_total_time=$${FUZZ_SECONDS:-300} -timeout=10 || exit 1; done

# A few seconds per parser on every test run, so a crash or hang in a parser of untrusted files fails CI.
fuzz-smoke: fuzz-build
	@for f in $(FUZZ_TARGETS); do echo "== $$f"; $(DEBUG_DIR)/$$f -max_total_time=$(FUZZ_SMOKE_SECONDS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 2>&1 | tail -1; test $${PIPESTATUS[0]} -eq 0 || exit 1; done

# The golden files the back end's tests write for the page's tests (the command table, the reply sentences), written
# anew after a change to either on purpose; commit them with the side of the change that the page must follow.
golden: build-debug
	cd $(DEBUG_DIR) && GLIMBRA_UPDATE_GOLDEN=1 ./dispatch_test --gtest_filter='*TheCommandTable*' >/dev/null
	cd $(DEBUG_DIR) && GLIMBRA_UPDATE_GOLDEN=1 ./reply_sentences_test >/dev/null
	@git status --short tests/golden

# Formatters and linters (see CODING.md). `make test` runs them all, clang-tidy only on the C++ files changed since
# the branch left main: over the whole tree it takes more than an hour of processor time, beyond the CI budget.
TIDY_DIR := build/tidy
TIDY_BASE ?= main
CXX_SOURCES = $(shell git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'fuzz/*.cpp' 'bench/*.h' 'bench/*.cpp')
PAGE_SOURCES := src/app tests/e2e scripts bench vite.config.ts eslint.config.js

lint: format-check tidy eslint prettier-check typecheck

lint-changed: format-check tidy-changed eslint prettier-check typecheck

format:
	clang-format -i $(CXX_SOURCES)

format-check:
	clang-format --dry-run --Werror $(CXX_SOURCES)

# clang-tidy reads the compile commands of a build folder of its own, without precompiled headers.
$(TIDY_DIR)/compile_commands.json:
	CC=clang CXX=clang++ cmake -S . -B $(TIDY_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLIMBRA_PCH=OFF -DGLIMBRA_FUZZ=ON \
	  >/dev/null

tidy: setup $(TIDY_DIR)/compile_commands.json
	run-clang-tidy -quiet -p $(TIDY_DIR) -j $(JOBS) -header-filter='^$(CURDIR)/src/' '^$(CURDIR)/(src|tests|fuzz)/' \
	  2>&1 | tee $(TIDY_DIR)/tidy.log && ! grep -q 'warning:\|error:' $(TIDY_DIR)/tidy.log

# The C++ sources changed since the branch left $(TIDY_BASE), committed or not; none on $(TIDY_BASE) itself.
TIDY_CHANGED = $(shell base=$$(git merge-base HEAD $(TIDY_BASE) 2>/dev/null) && \
  { git diff --name-only --diff-filter=d $$base -- 'src/*.cpp' 'tests/*.cpp' 'fuzz/*.cpp'; \
    git ls-files --others --exclude-standard -- 'src/*.cpp' 'tests/*.cpp' 'fuzz/*.cpp'; } | sort -u)

tidy-changed: setup
	@files="$(TIDY_CHANGED)"; if [ -z "$$files" ]; then echo "clang-tidy: no C++ source changed since $(TIDY_BASE)"; \
	else $(MAKE) --no-print-directory $(TIDY_DIR)/compile_commands.json && \
	  run-clang-tidy -quiet -p $(TIDY_DIR) -j $(JOBS) -header-filter='^$(CURDIR)/src/' \
	    $$(printf '^$(CURDIR)/%s$$ ' $$files) 2>&1 | tee $(TIDY_DIR)/changed.log && \
	  ! grep -q 'warning:\|error:' $(TIDY_DIR)/changed.log; fi

eslint: setup
	npx eslint $(PAGE_SOURCES)

prettier-check: setup
	npx prettier --check $(PAGE_SOURCES)

typecheck: setup
	npx tsc --noEmit -p tsconfig.json

# Installing as a desktop program (PREFIX, default /usr/local; DESTDIR honoured) and the self-contained folder
# that updates replace (BUNDLE_DIR); cmake/install.cmake says what goes where.
PREFIX ?= /usr/local
BUNDLE_DIR ?= build/bundle/glimbra-pro

.PHONY: install uninstall bundle

install: build-release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

# Removes exactly what `make install` put under PREFIX (give it the same PREFIX and DESTDIR), as the list the
# install left there says; installs to other prefixes stay.
uninstall:
	cmake -DPREFIX="$(DESTDIR)$(PREFIX)" -P cmake/uninstall.cmake

# The folder, and beside it the archive of its contents that an update of such a folder downloads (signed with
# minisign by whoever publishes it).
bundle: build-release
	rm -rf "$(BUNDLE_DIR)" "$(BUNDLE_DIR).tar.gz"
	cmake --install $(RELEASE_DIR) --component bundle --prefix "$(BUNDLE_DIR)"
	tar -C "$(BUNDLE_DIR)" -czf "$(BUNDLE_DIR).tar.gz" .

clean:
	rm -rf build dist
