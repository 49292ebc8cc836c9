# Tamberlyx: make | make test | make demo | make bench | make fuzz | make install | make package | make portable
#            make windows | make web
#            make format | make tidy
BUILD         ?= build
SAN_BUILD     ?= build-sanitize
BENCH_BUILD   ?= build-bench
FUZZ_BUILD    ?= build-fuzz
POSIX_BUILD   ?= build-posix
PORTABLE_BUILD ?= build-portable
PACKAGE_BUILD ?= build-package
TIDY_BUILD    ?= build-tidy
PREFIX        ?= /usr/local
FUZZ_SECONDS  ?= 30
JOBS          ?= $(shell nproc 2>/dev/null || echo 2)
DEPS          := tools/check-deps.sh
CONFIGURE     := cmake -G Ninja -S .
# Developer and CI builds treat warnings as errors; a user's plain make does not.
DEV           := -DTAMBERLYX_WERROR=ON
# A test that hangs fails after this many seconds, not at ctest's default of 1,500.
TEST_TIMEOUT  ?= 300
CTEST         := ctest --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT)

.PHONY: all test posix-test portable portable-test demo bench fuzz install package package-test clean format tidy

# The program alone: needs only the compiler, CMake, Ninja and ncursesw.
all:
	@$(DEPS) build
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLYX_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test:
	@$(DEPS) build test lint package portable portable-test windows web browser
	@tools/check-style.sh
	@TIDY_BUILD=$(TIDY_BUILD) tools/check-tidy.sh
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLYX_TESTS=ON $(DEV) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@$(CONFIGURE) -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAMBERLYX_SANITIZE=ON -DTAMBERLYX_E2E=OFF $(DEV) >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@echo "== unit and dialogue tests under AddressSanitizer and UndefinedBehaviorSanitizer"
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(CTEST)
	@echo "== unit, dialogue and end-to-end tests of the release build"
	@cd $(BUILD) && $(CTEST)
	@$(MAKE) --no-print-directory posix-test
	@$(MAKE) --no-print-directory package-test
	@$(MAKE) --no-print-directory portable-test
	@$(MAKE) --no-print-directory windows-test
	@$(MAKE) --no-print-directory web-test

# The POSIX way for every call that only Linux has, as macOS and the BSDs would build.
posix-test:
	@$(CONFIGURE) -B $(POSIX_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLYX_TESTS=ON -DTAMBERLYX_PORTABLE=ON $(DEV) >/dev/null
	@cmake --build $(POSIX_BUILD) -j $(JOBS)
	@echo "== unit, dialogue and end-to-end tests of the build that takes the POSIX way"
	@cd $(POSIX_BUILD) && $(CTEST)

# The C++ files laid out as .clang-format says (make test checks them).
format:
	@$(DEPS) lint
	@tools/check-style.sh --fix

# clang-tidy on src/ for the three platforms, as make test runs it.
tidy:
	@$(DEPS) build lint windows web
	@TIDY_BUILD=$(TIDY_BUILD) tools/check-tidy.sh

demo: all
	@rm -rf $(BUILD)/demo-game
	@$(BUILD)/make_sample_game $(BUILD)/demo-game
	@cd $(BUILD)/demo-game && ../tamberlyx

# The start-up figures take the tarball's x86_64 program and the .deb's as
# they are built, before stripping (callgrind finds the key wait by its name).
bench:
	@$(DEPS) build bench windows package portable
	@$(CONFIGURE) -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAMBERLYX_TESTS=OFF -DTAMBERLYX_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target tamberlyx_bench tamberlyx bare_screens command_floor make_sample_game
	@$(MAKE) --no-print-directory portable >/dev/null
	@$(MAKE) --no-print-directory package >/dev/null
	@$(BENCH_BUILD)/bench/tamberlyx_bench
	@echo "== start-up to the first frame and writes per frame, against a bare ncursesw program"
	@bench/startup_cost.py $(BENCH_BUILD) "the Linux tarball's=$(PORTABLE_BUILD)/x86_64/tamberlyx" \
	  "the .deb's=$(PACKAGE_BUILD)/tamberlyx"
	@echo "== looking for the game: a start outside the game folder, against one inside it"
	@bench/search_cost.py $(BENCH_BUILD)
	@echo "== the commands set and show, against a small C program doing the same job"
	@bench/command_cost.py $(BENCH_BUILD)
	@$(MAKE) --no-print-directory windows >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS) --target bare_console >/dev/null
	@echo "== the Windows program: its size by object file, its start under wine against a bare console program"
	@bench/exe_cost.py $(WIN_BUILD)

fuzz:
	@$(DEPS) build fuzz
	@CXX=clang++ $(CONFIGURE) -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAMBERLYX_TESTS=OFF -DTAMBERLYX_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@failed=""; for target in $${FUZZ_TARGETS:-key_decoder screen whole_file dialogue}; do \
	  corpus=$(FUZZ_BUILD)/corpus/$$target; findings=$(FUZZ_BUILD)/findings/$$target; log=$(FUZZ_BUILD)/fuzz-$$target.log; \
	  mkdir -p $$corpus $$findings; \
	  echo "== $$target for $(FUZZ_SECONDS) s: new inputs in $$corpus, findings in $$findings"; \
	  if $(FUZZ_BUILD)/fuzz/fuzz_$$target $$corpus fuzz/corpus/$$target -max_total_time=$(FUZZ_SECONDS) \
	       -print_final_stats=1 -artifact_prefix=$$findings/ >$$log 2>&1; then \
	    grep -E '^#[0-9]+.*DONE|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' $$log; \
	  else \
	    tail -n 40 $$log; echo "** $$target: finding kept in $$findings (log: $$log)"; failed="$$failed $$target"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzzing found faults in:$$failed"; exit 1; fi

# All of it, or nothing when PREFIX cannot be written (a user's make install to /usr/local).
install: all
	@tools/make-install.sh $(BUILD) "$(PREFIX)"

# The Linux tarballs for any distribution, x86_64 and arm64 (cross-built):
# the program with the C++ runtime and ncursesw linked in, needing of the
# system only the C library (and libgcc_s, which comes with it), with its
# documents and install.sh. The arm64 tree builds its unit tests too when
# PORTABLE_TESTS=ON (make portable-test).
PORTABLE_TESTS ?= OFF
# The menu entry names the program by a placeholder that install.sh replaces
# with where it puts the program.
PORTABLE_CONFIGURE = $(CONFIGURE) -DCMAKE_BUILD_TYPE=Release -DTAMBERLYX_SELF_CONTAINED=ON -DTAMBERLYX_E2E=OFF \
  -DTAMBERLYX_DESKTOP_EXEC=@TAMBERLYX_PROGRAM@

portable:
	@$(DEPS) build portable $(if $(filter ON,$(PORTABLE_TESTS)),test portable-test)
	@$(PORTABLE_CONFIGURE) -B $(PORTABLE_BUILD)/x86_64 -DTAMBERLYX_TESTS=OFF >/dev/null
	@cmake --build $(PORTABLE_BUILD)/x86_64 -j $(JOBS)
	@$(PORTABLE_CONFIGURE) -B $(PORTABLE_BUILD)/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DTAMBERLYX_TESTS=$(PORTABLE_TESTS) >/dev/null
	@cmake --build $(PORTABLE_BUILD)/arm64 -j $(JOBS)
	@tools/make-portable-tarball.sh $(PORTABLE_BUILD)/x86_64 x86_64 $(PORTABLE_BUILD)
	@tools/make-portable-tarball.sh $(PORTABLE_BUILD)/arm64 arm64 $(PORTABLE_BUILD)

# The tarballs as users get them: the x86_64 one in an empty root and
# installed into a fresh home, the arm64 program's unit tests and screens
# under qemu-aarch64-static.
portable-test:
	@$(MAKE) --no-print-directory portable PORTABLE_TESTS=ON
	@echo "== the arm64 program's unit and dialogue tests under qemu-aarch64-static"
	@cd $(PORTABLE_BUILD)/arm64 && $(CTEST)
	@echo "== the tarballs: in an empty root, installed into a fresh home, the arm64 screens under qemu"
	@cd tests/e2e && TAMBERLYX_TARBALLS=$(abspath $(PORTABLE_BUILD)) \
	  TAMBERLYX_SAMPLE=$(abspath $(PORTABLE_BUILD))/x86_64/make_sample_game \
	  timeout $(TEST_TIMEOUT) python3 -m unittest -v portable_tarballs

# The .deb as Debian lays out a game: the program in /usr/games, on the system's shared C++ runtime.
package:
	@$(DEPS) build package
	@$(CONFIGURE) -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAMBERLYX_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DTAMBERLYX_INSTALL_BINDIR=games -DTAMBERLYX_STATIC_RUNTIME=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB

package-test: package
	@tools/check-package.sh $(PACKAGE_BUILD)

clean:
	@rm -rf $(BUILD) $(SAN_BUILD) $(POSIX_BUILD) $(PORTABLE_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(WIN_BUILD) $(WEB_BUILD) $(TIDY_BUILD)

# Windows: the cross-built console program and its zip (make windows), and its
# tests under wine with a prefix of the build tree's own (make windows-test).
WIN_BUILD ?= build-windows
WINDOWS_CONFIGURE = $(CONFIGURE) -B $(WIN_BUILD) -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

.PHONY: windows windows-test

windows:
	@$(DEPS) windows
	@$(WINDOWS_CONFIGURE) -DTAMBERLYX_TESTS=OFF >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)
	@echo "== $(WIN_BUILD)/$$(cd $(WIN_BUILD) && ls tamberlyx-*-windows-x64.zip)"

# The end-to-end tests lay their game folders with the native sample game tool.
windows-test:
	@$(DEPS) build test windows
	@test -f $(BUILD)/build.ninja || $(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLYX_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target make_sample_game
	@$(WINDOWS_CONFIGURE) -DTAMBERLYX_TESTS=ON $(DEV) -DTAMBERLYX_SAMPLE_TOOL=$(abspath $(BUILD))/make_sample_game >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)
	@echo "== the Windows build's unit, file system and end-to-end tests under wine"
	@cd $(WIN_BUILD) && $(CTEST)

# The browser: one self-contained page and its zip (make web), and its tests
# in node and in headless Chromium (make web-test). Emscripten's tools need
# Debian's node modules where another node comes first on the PATH.
WEB_BUILD ?= build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs
WEB_CONFIGURE = $(WEB_ENV) emcmake $(CONFIGURE) -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release

.PHONY: web web-test web-bench

web:
	@$(DEPS) web
	@$(WEB_CONFIGURE) -DTAMBERLYX_TESTS=OFF >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	@echo "== $(WEB_BUILD)/tamberlyx.html and $(WEB_BUILD)/$$(cd $(WEB_BUILD) && ls tamberlyx-*-web.zip)"

web-test:
	@$(DEPS) web browser
	@$(WEB_CONFIGURE) -DTAMBERLYX_TESTS=ON >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	@echo "== the web build's unit tests in node and its page in headless Chromium, Firefox ESR and WebKitGTK"
	@cd $(WEB_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The page's cost in headless Chromium against a blank page.
web-bench: web
	@$(DEPS) browser
	@/usr/bin/python3 bench/web_page_cost.py $(WEB_BUILD)/tamberlyx.html $(WEB_BUILD)/make_sample_game.js
