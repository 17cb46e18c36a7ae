# The entry points: `make run` (the solver serving the stand-in robot),
# `make test` (every test, in a normal, a sanitizer, a Release and the brick's
# build, and the fuzz targets' fixed runs), `make brick` (the brick's binary),
# `make bench` and `make clean`.
# The builds install what a fresh Debian machine lacks first.
JOBS ?= $(shell nproc)
# Tests at once in each suite: 8, or twice the cores on a smaller machine,
# where the suites' solves would otherwise crowd each other.
CTEST_JOBS ?= $(shell n=$$(nproc); echo $$((n < 4 ? 2 * n : 8)))
# Quiet builds: no "Entering directory" lines from the makes CMake runs.
MAKEFLAGS += --no-print-directory
BUILD ?= build
ASAN ?= build-asan
# Release (-O3) as a user builds it with plain CMake: keeps that build warning-clean.
RELEASE ?= build-release
# The brick's build (ARM, static, Release) and its tests under the emulator.
BRICK ?= build-brick
BRICK_CMAKE = cmake -S . -B $(BRICK) -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake \
	-DCMAKE_BUILD_TYPE=Release -DTQX_BENCH=OFF
# The fuzz targets (clang, ASan+UBSan) and their fixed runs.
FUZZ ?= build-fuzz
FUZZ_CMAKE = CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DTQX_FUZZ=ON -DTQX_SANITIZE=ON -DTQX_TESTS=OFF \
	-DTQX_BENCH=OFF
have_clang = command -v clang++ >/dev/null 2>&1
have_cross = command -v arm-linux-gnueabi-g++ >/dev/null 2>&1
have_qemu = command -v qemu-arm >/dev/null 2>&1

.PHONY: all deps check build asan release brick brick-build brick-test fuzz-build run test format format-check bench clean

all: build

# The Debian packages a fresh machine lacks (cmake/install-deps.sh); only
# `make test` and `make run` call it, once (their inner makes are told so).
deps:
ifndef DEPS_DONE
	@bash cmake/install-deps.sh
endif

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

asan:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTQX_SANITIZE=ON -DTQX_BENCH=OFF >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

release:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)

# dist/tqxsolver: the one file to copy to the brick, tables included.
brick:
	@$(have_cross) || { echo "brick: arm-linux-gnueabi-g++ missing (apt-get install g++-arm-linux-gnueabi)" >&2; exit 1; }
	$(BRICK_CMAKE) >/dev/null
	cmake --build $(BRICK) -j $(JOBS) --target tqxsolver
	mkdir -p dist
	arm-linux-gnueabi-strip -o dist/tqxsolver $(BRICK)/host/tqxsolver
	@ls -l dist/tqxsolver

# The brick build with its tests: unit tests and whole daemon rounds, run
# under qemu-arm.
brick-build:
	@if ! $(have_cross) || ! $(have_qemu); then \
		echo "SKIPPED: brick tests (arm-linux-gnueabi-g++ or qemu-arm missing; cmake/install-deps.sh installs them)"; \
	else \
		$(BRICK_CMAKE) >/dev/null && cmake --build $(BRICK) -j $(JOBS); \
	fi

brick-test: brick-build
	@if $(have_cross) && $(have_qemu); then cd $(BRICK) && ctest -j $(CTEST_JOBS) --output-on-failure; fi

fuzz-build:
	@if ! $(have_clang); then \
		echo "SKIPPED: fuzz runs (clang++ missing; cmake/install-deps.sh installs it)"; \
	else \
		$(FUZZ_CMAKE) >/dev/null && cmake --build $(FUZZ) -j $(JOBS) --target scan_fuzz cube_fuzz; \
	fi

run: deps
	@$(MAKE) build DEPS_DONE=1
	bash robot/demo.sh $(BUILD)

# A quick loop: the default build and its tests alone.
check: build
	cd $(BUILD) && ctest -j $(CTEST_JOBS) --output-on-failure

# The format check, then the five suites side by side (cmake/test.sh): each
# builds with its share of JOBS and runs its tests with ctest -j CTEST_JOBS
# (daemon tests mostly sleep: more than the cores), output in build.log and
# test.log of its build directory; the summary names every failing and
# every skipped test.
test: deps
	@bash cmake/test.sh $(JOBS) $(CTEST_JOBS) default:$(BUILD):build:BUILD asan:$(ASAN):asan:ASAN \
		release:$(RELEASE):release:RELEASE brick:$(BRICK):brick-build:BRICK fuzz:$(FUZZ):fuzz-build:FUZZ

# The sources against .clang-format: every difference with its file and line.
format-check:
	@bash cmake/format.sh

# Rewrites the sources that differ.
format:
	bash cmake/format.sh --fix

# Every benchmark once, briefly: a quick look at the figures, not a
# measurement (docs/measuring.md gives the full runs).
GBENCH = cube_bench index_bench colour_bench btab_bench search_bench
bench: build
	@for b in $(GBENCH); do \
		if [ -x $(BUILD)/bench/$$b ]; then \
			echo "== $$b"; $(BUILD)/bench/$$b --benchmark_min_time=0.05 || exit 1; \
		else \
			echo "SKIPPED: $$b (Google Benchmark missing)"; \
		fi; \
	done
	@echo "== solve_bench"
	$(BUILD)/bench/solve_bench -n 200 -t 8
	@echo "== scan_bench"
	$(BUILD)/bench/scan_bench --count 20 --quality 100
	@echo "== pieces_bench"
	$(BUILD)/bench/pieces_bench --count 1000
	@echo "== trace_bench (the search's leaves and lists against the reference)"
	@$(BUILD)/bench/trace_bench -f bench/states1000.txt -n 50 -r bench/trace_ref.txt > $(BUILD)/trace_bench.out; \
		status=$$?; grep '^#' $(BUILD)/trace_bench.out; exit $$status

# Also the demo's directory and the fuzz build (docs/measuring.md, fuzzing).
clean:
	rm -rf $(BUILD) $(ASAN) $(RELEASE) $(BRICK) $(FUZZ) dist run
