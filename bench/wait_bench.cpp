// The kit's waits on the real clock, in the process that is the door (on
// line over a socket pair, headless):
//   working  a loop of 5 ms of the door's own work with door_keypressed
//            after each step, against the same loop without the checks
//   delay    door_delay(3) while a caller's byte waits unread: the door's
//            CPU time as a share of the delay
//   late     door_delay(1), started at scattered moments of a second: how
//            long after the clock's second has turned each one returns
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/caller.h"
#include "bench/door_setup.h"
#include "bench/measure.h"
#include "bench/report.h"
#include "kit/keys.h"
#include "kit/supervise.h"

namespace {

constexpr std::int64_t work_step_ns = 5'000'000;

// The door's own work: the CPU busy for 5 ms.
void work_step() {
    std::int64_t until = bench::now_ns() + work_step_ns;
    while (bench::now_ns() < until) {
    }
}

// Nanoseconds for `steps` steps of work, with a key check after each or not.
double work_loop(long steps, bool check_keys) {
    std::int64_t begun = bench::now_ns();
    for (long i = 0; i < steps; ++i) {
        work_step();
        if (check_keys)
            door_keypressed();
    }
    return static_cast<double>(bench::now_ns() - begun);
}

// The loops in turn, several rounds of each; the medians are compared.
void working_loop() {
    const long steps = bench::env_long("BENCH_WORK_STEPS", 200);
    const int rounds = 5;
    std::vector<double> with, without;
    for (int r = 0; r < rounds; ++r) {
        without.push_back(work_loop(steps, false));
        with.push_back(work_loop(steps, true));
    }
    double plain = bench::percentile(without, 50), checked = bench::percentile(with, 50);
    double ratio = checked / plain;
    char result[160];
    std::snprintf(result, sizeof result, "%.3fx (%.0f ms with the checks, %.0f ms without; %ld steps)", ratio,
                  checked / 1e6, plain / 1e6, steps);
    report_row("5 ms work steps with door_keypressed vs without", result, "<= 1.05x", ratio <= 1.05);
}

void delay_with_input(int caller) {
    bench::write_all(caller, "x", 1);
    for (int i = 0; i < 100 && !door_keypressed(); ++i)
        bench::sleep_ms(10);
    std::int64_t cpu = bench::cpu_ns(getpid());
    std::int64_t begun = bench::now_ns();
    door_delay(3);
    double wall = static_cast<double>(bench::now_ns() - begun);
    double used = static_cast<double>(bench::cpu_ns(getpid()) - cpu);
    double share = 100.0 * used / wall;
    char result[160];
    std::snprintf(result, sizeof result, "%.3f%% (%.2f ms CPU in %.2f s)", share, used / 1e6, wall / 1e9);
    report_row("door_delay(3) with caller input waiting: CPU", result, "< 1% of the delay", share < 1.0);
}

double realtime_s() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void lateness() {
    const long waits = bench::env_long("BENCH_DELAYS", 20);
    std::vector<double> late;
    for (long i = 0; i < waits; ++i) {
        bench::sleep_ms(37 * i % 1000);  // start anywhere in a second
        std::time_t start = std::time(nullptr);
        door_delay(1);
        late.push_back(realtime_s() - static_cast<double>(start + 1));
    }
    double median = bench::percentile(late, 50) * 1e3, p99 = bench::percentile(late, 99) * 1e3;
    char result[160];
    std::snprintf(result, sizeof result, "%.1f ms p99, %.1f ms median (%ld waits)", p99, median, waits);
    report_row("door_delay(1): lateness after the second turns", result, "p99 < 20 ms", p99 < 20);
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const char* mode = argc > 1 ? argv[1] : "all";
    bool all = std::strcmp(mode, "all") == 0;
    bench::SocketPair pair;
    bench::InProcessDoor door(pair.door);
    bench::discard_input(pair.caller);
    if (all || std::strcmp(mode, "working") == 0)
        working_loop();
    if (all || std::strcmp(mode, "delay") == 0)
        delay_with_input(pair.caller);
    if (all || std::strcmp(mode, "late") == 0)
        lateness();
    return 0;
}
