# The two commands: `make run` starts the test door, `make test` builds and
# runs every test, plainly and under the sanitizers.

JOBS ?= $(shell nproc)
CMAKE_FLAGS = -G Ninja

.PHONY: all build run test test-plain test-sanitize bench fuzz clean

all: build

build:
	cmake -S . -B build $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

# The door's exit code is its answer, not a failure: say what it means.
run: build
	@cd examples && ../build/testdoor DOOR.SYS; ../tools/door_ended $$?

test: test-plain test-sanitize

test-plain: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build-san $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=ON
	cmake --build build-san -j $(JOBS)
	ctest --test-dir build-san --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B build-bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DTANDREL_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bench/run build-bench

# Each fuzz target for FUZZ_SECONDS (clang with libFuzzer, ASan and UBSan);
# `make test` replays the kept inputs under fuzz/ without clang.
FUZZ_SECONDS ?= 10
fuzz:
	cmake -S . -B build-fuzz $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_COMPILER=clang++ -DTANDREL_SANITIZE=ON -DTANDREL_FUZZ=ON -DTANDREL_BUILD_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-san build-bench build-fuzz
