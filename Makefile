# Thin wrapper: set-up, build and run in one command each.
BUILD ?= build
JOBS ?= $(shell nproc)
# Most end-to-end tests wait on the clock rather than the processor, so tests
# run at least four at a time even on a two-core machine.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -lt 4 ] && n=4; echo $$n)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/vesk $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

bench: build
	@scripts/install-deps.sh bench
	@cmake --build $(BUILD) -j $(JOBS) --target bench_all
	@bench/run-all.sh $(BUILD)

clean:
	@rm -rf $(BUILD)
