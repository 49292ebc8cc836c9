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
	@failed=""; for target in $${FUZZ_TARGETS:-key_table screen whole_file dialogue}; do \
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

install: all
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: all
	@cd $(BUILD) && cpack

clean:
	@rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
