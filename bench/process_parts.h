// The parts of bench_process that have files of their own.
#pragma once

#include "bench/door_process.h"

namespace bench {

// Key echo with keys 10 ms apart, as a person types, against a plain echo.
void keys_with_gaps(DoorProcess& door);
// A hundred doors at once: idle CPU, memory a door, and all callers typing.
void fleet(const char* testdoor);

}  // namespace bench
