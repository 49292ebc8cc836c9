# Tamberlyx: make | make test | make demo | make bench | make fuzz | make install | make package
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
PREFIX     ?= /usr/local
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps test unit-test sanitize-test demo bench fuzz install package clean

all: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/check-deps.sh

test: all
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMBERLYX_SANITIZE=ON -DTAMBERLYX_E2E=OFF >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@echo "== unit and dialogue tests under AddressSanitizer and UndefinedBehaviorSanitizer"
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	@echo "== unit, dialogue and end-to-end tests of the release build"
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory windows-test

demo: all
	@rm -rf $(BUILD)/demo-game
	@$(BUILD)/make_sample_game $(BUILD)/demo-game
	@cd $(BUILD)/demo-game && ../tamberlyx

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBERLYX_BENCH=ON -DTAMBERLYX_E2E=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target tamberlyx_bench
	@$(BENCH_BUILD)/bench/tamberlyx_bench

fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMBERLYX_FUZZ=ON -DTAMBERLYX_E2E=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@for target in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  echo "== $$target for $(FUZZ_SECONDS) s"; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 2>&1 | tail -n 12 || exit 1; \
	done

install: all
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: all
	@cd $(BUILD) && cpack

clean:
	@rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

# Windows: the cross-built console program and its zip (make windows), and its
# tests under wine with a prefix of the build tree's own (make windows-test).
WIN_BUILD  ?= build-windows

.PHONY: windows windows-test

windows:
	@tools/check-deps.sh windows
	@cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DTAMBERLYX_SAMPLE_TOOL=$(abspath $(BUILD))/make_sample_game >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)
	@echo "== $(WIN_BUILD)/$$(cd $(WIN_BUILD) && ls tamberlyx-*-windows-x64.zip)"

windows-test: all windows
	@tools/check-deps.sh test windows
	@echo "== the Windows build's unit, file system and end-to-end tests under wine"
	@cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
