# Two entry points: `make run` (the solver serving the stand-in robot) and
# `make test` (every test, in a normal and a sanitizer build). Both install
# what a fresh Debian machine lacks first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN ?= build-asan

.PHONY: all deps build asan run test bench clean

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTQX_SANITIZE=ON -DTQX_BENCH=OFF >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

run: build
	bash tools/demo.sh $(BUILD)

test: build asan
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure
	cd $(ASAN) && ctest -j $(JOBS) --output-on-failure

bench: build
	$(BUILD)/bench/cube_bench

clean:
	rm -rf $(BUILD) $(ASAN)
