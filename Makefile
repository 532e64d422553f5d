# Set-up, build, run and test. Every target first installs what is missing.
BUILD := build
SANITIZE_BUILD := build-sanitize
JOBS := $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := -G Ninja -DINTRO_WERROR=ON

.PHONY: deps build run test test-release test-sanitize bench format clean

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run.sh $(BUILD)

test: test-release test-sanitize

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug \
	  -DINTRO_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Benchmarks (figures for the README, never asserted): the per-frame
# figures beside their floors, then whole runs of intro-capture.
BENCH_BUILD := build-bench
bench: deps
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	  -DINTRO_BENCH=ON -DINTRO_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target intro-capture frame_bench \
	  run-stats
	$(BENCH_BUILD)/bench/frame_bench --benchmark_repetitions=5 \
	  --benchmark_report_aggregates_only=true
	bench/whole-run.sh $(BENCH_BUILD) 10

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(BENCH_BUILD)
