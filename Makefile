# The two commands: `make run` starts the test door, `make test` builds and
# runs every test, plainly and under the sanitizers.

JOBS ?= $(shell nproc)
CMAKE_FLAGS = -G Ninja

.PHONY: all build run test test-plain test-sanitize bench clean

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

clean:
	rm -rf build build-san build-bench
