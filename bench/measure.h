// Clocks and counters for the measurements: wall time, the CPU time and
// context switches of a whole process (all its threads), percentiles, and
// durations that the environment may shorten.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace bench {

// A monotonic clock in nanoseconds.
std::int64_t now_ns();

// CPU time of every thread of process `pid` so far, in nanoseconds, from
// the scheduler's own account (exact, unlike the 10 ms ticks of /proc/PID/stat).
std::int64_t cpu_ns(pid_t pid);

// Context switches of every thread of `pid` so far.
struct Switches {
    long voluntary = 0;
    long involuntary = 0;
};
Switches switches(pid_t pid);

// Peak resident memory of `pid` (VmHWM), in KB; -1 when unknown.
long peak_rss_kb(pid_t pid);

// Proportional share of memory of `pid` (Pss: a page shared by k
// processes counts 1/k), in KB; -1 when unknown.
long pss_kb(pid_t pid);

// The p-th percentile (0..100) of `samples`, which it sorts.
double percentile(std::vector<double>& samples, double p);

// A whole number from the environment, or `fallback` when unset or bad.
long env_long(const char* name, long fallback);

// Sleeps for `ms` milliseconds of wall time.
void sleep_ms(long ms);

}  // namespace bench
