// Whole-process measurements of the test door, headless, its caller line a
// socket pair:
//   start   time from exec to the first byte the caller receives
//   idle    CPU time and wake-ups while the door waits, on line at its name
//           prompt and local at its first pause, side by side
//   keys    key echo round trips at the name prompt against a plain echo
//           process, back to back and 10 ms apart, and the door's peak
//           resident memory afterwards
//   fleet   a hundred doors at once: idle CPU, Pss a door, all typing
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/caller.h"
#include "bench/door_process.h"
#include "bench/echo_process.h"
#include "bench/process_parts.h"
#include "bench/measure.h"
#include "bench/report.h"

namespace {

const char* testdoor_path() {
    if (const char* path = std::getenv("BENCH_TESTDOOR"))
        return path;
#ifdef BENCH_TESTDOOR
    return BENCH_TESTDOOR;
#else
    return nullptr;
#endif
}

double ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }
double us(double ns) { return ns / 1e3; }

void start_time(const char* testdoor) {
    const long runs = bench::env_long("BENCH_STARTS", 20);
    std::vector<double> samples;
    for (long i = 0; i < runs; ++i) {
        bench::DoorProcess door(testdoor, true);
        char byte;
        if (!bench::read_exactly(door.caller(), &byte, 1, 5000)) {
            report_skipped("start: exec to first byte", "< 5 ms", "the door sent nothing");
            return;
        }
        samples.push_back(static_cast<double>(bench::now_ns() - door.exec_ns()));
    }
    double median = bench::percentile(samples, 50), worst = bench::percentile(samples, 100);
    char result[96];
    std::snprintf(result, sizeof result, "%.2f ms median, %.2f ms worst of %ld", ms(static_cast<std::int64_t>(median)),
                  ms(static_cast<std::int64_t>(worst)), runs);
    report_row("start: exec to first byte", result, "< 5 ms", median < 5e6);
}

bool key_latency(bench::DoorProcess& door) {
    const long keys = bench::env_long("BENCH_KEYS", 2000);
    const long block = 100;
    bench::EchoProcess echo;
    std::vector<double> door_rt, echo_rt;
    bench::discard_input(door.caller());
    std::int64_t cpu0 = bench::cpu_ns(door.pid());
    bench::Switches sw0 = bench::switches(door.pid());
    for (long done = 0; done < keys; done += block) {
        for (long i = 0; i < block; ++i) {
            // A letter is echoed as its capital (the name's first letter);
            // a Backspace as "\b \b".
            bool letter = (done + i) % 2 == 0;
            double t = bench::round_trip(door.caller(), letter ? 'a' : '\b', letter ? 1 : 3);
            if (t < 0) {
                report_skipped("key echo at the name prompt", "p99 < 1 ms", "the door did not echo");
                return false;
            }
            door_rt.push_back(t);
        }
        for (long i = 0; i < block; ++i)
            echo_rt.push_back(bench::round_trip(echo.caller(), 'a', 1));
    }
    std::int64_t door_cpu = bench::cpu_ns(door.pid()) - cpu0;
    bench::Switches sw = bench::switches(door.pid());
    std::vector<double> letters, backspaces;
    for (std::size_t i = 0; i < door_rt.size(); ++i)
        (i % 2 == 0 ? letters : backspaces).push_back(door_rt[i]);
    for (double p : {50.0, 90.0, 95.0, 99.0, 99.9, 100.0})
        std::fprintf(stderr, "key echo p%g: door %.0f us (letter %.0f, backspace %.0f), plain echo %.0f us\n", p,
                     us(bench::percentile(door_rt, p)), us(bench::percentile(letters, p)),
                     us(bench::percentile(backspaces, p)), us(bench::percentile(echo_rt, p)));
    double door_median = bench::percentile(door_rt, 50), door_p99 = bench::percentile(door_rt, 99);
    double echo_median = bench::percentile(echo_rt, 50), echo_p99 = bench::percentile(echo_rt, 99);
    char result[128];
    std::snprintf(result, sizeof result, "%.0f us median, %.0f us p99 (%ld keys)", us(door_median), us(door_p99), keys);
    report_row("key echo at the name prompt", result, "p99 < 1 ms", door_p99 < 1e6);
    std::snprintf(result, sizeof result, "%.2fx (plain echo %.0f us median, %.0f us p99)", door_median / echo_median,
                  us(echo_median), us(echo_p99));
    report_row("key echo median vs plain echo", result, "<= 1.5x", door_median <= 1.5 * echo_median);
    std::snprintf(result, sizeof result, "%.1f us CPU, %.1f wake-ups a key", us(static_cast<double>(door_cpu) / keys),
                  static_cast<double>(sw.voluntary - sw0.voluntary) / static_cast<double>(keys));
    report_info("key echo: the door's work", result);

    return true;
}

// The CPU time and wake-ups of one door, read at the end of each window.
struct IdleWatch {
    pid_t pid;
    std::int64_t cpu;
    long wakes;
    std::vector<double> shares;  // % of a core in each window
    std::int64_t total_cpu = 0;
    long total_wakes = 0;

    explicit IdleWatch(pid_t p) : pid(p), cpu(bench::cpu_ns(p)), wakes(bench::switches(p).voluntary) {}

    void window_ends(std::int64_t wall) {
        std::int64_t c = bench::cpu_ns(pid);
        long w = bench::switches(pid).voluntary;
        shares.push_back(100.0 * static_cast<double>(c - cpu) / static_cast<double>(wall));
        total_cpu += c - cpu;
        total_wakes += w - wakes;
        cpu = c;
        wakes = w;
    }
};

// The share of a core is the median of the windows, so that a burst of
// other work on the machine in one window does not decide it.
void report_idle(const char* where, IdleWatch& watch, std::int64_t wall) {
    std::size_t windows = watch.shares.size();
    double share = bench::percentile(watch.shares, 50);
    double seconds = static_cast<double>(wall) / 1e9;
    double wakes = static_cast<double>(watch.total_wakes) / seconds;
    char measure[64], result[160];
    std::snprintf(measure, sizeof measure, "idle %s: CPU", where);
    std::snprintf(result, sizeof result, "%.4f%% of a core (median of %zu windows; %.1f ms in %.0f s, %.0f us a wake-up)",
                  share, windows, ms(watch.total_cpu), seconds,
                  us(static_cast<double>(watch.total_cpu) / std::max(1.0, static_cast<double>(watch.total_wakes))));
    report_row(measure, result, "<= 0.01% of a core", share <= 0.01);
    std::snprintf(measure, sizeof measure, "idle %s: wake-ups", where);
    std::snprintf(result, sizeof result, "%.2f a second", wakes);
    report_row(measure, result, "about 1 a second", wakes <= 1.5);
}

// What waking once a second costs on this machine at all: a process that
// does nothing but sleep in poll until the next whole second, watched in
// the same windows as the doors.
pid_t start_bare_sleeper() {
    pid_t pid = fork();
    if (pid == 0) {
        for (;;) {
            timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            poll(nullptr, 0, static_cast<int>(1000 - now.tv_nsec / 1000000));
        }
    }
    return pid;
}

void report_bare_sleeper(IdleWatch& watch) {
    char result[160];
    std::snprintf(result, sizeof result, "%.4f%% of a core (median of %zu windows; %.0f us a wake-up)",
                  bench::percentile(watch.shares, 50), watch.shares.size(),
                  us(static_cast<double>(watch.total_cpu) /
                     std::max(1.0, static_cast<double>(watch.total_wakes))));
    report_info("idle, a bare poll loop waking once a second", result);
}

double wake_cost(const IdleWatch& watch) {
    return static_cast<double>(watch.total_cpu) / std::max(1.0, static_cast<double>(watch.total_wakes));
}

// What one wake-up of the idle door costs against one of the bare loop,
// in the same windows.
void report_wake_cost(const char* where, const IdleWatch& door, const IdleWatch& bare) {
    char measure[64], result[96];
    std::snprintf(measure, sizeof measure, "idle %s: a wake-up against the bare loop's", where);
    double ratio = wake_cost(door) / wake_cost(bare);
    std::snprintf(result, sizeof result, "%.2fx (%.0f us; bare loop %.0f us)", ratio, us(wake_cost(door)),
                  us(wake_cost(bare)));
    report_row(measure, result, "<= 2x", ratio <= 2.0);
}

void report_memory(const char* where, pid_t pid) {
    long kb = bench::peak_rss_kb(pid);
    char measure[64], result[64];
    std::snprintf(measure, sizeof measure, "peak resident memory, %s", where);
    std::snprintf(result, sizeof result, "%.2f MB", static_cast<double>(kb) / 1024);
    report_row(measure, result, "< 4 MB", kb >= 0 && kb < 4096);
}

void idle_and_keys(const char* testdoor) {
    const long seconds = bench::env_long("BENCH_IDLE_SECONDS", 60);
    bench::DoorProcess on_line(testdoor, true);
    bench::DoorProcess local(testdoor, false);
    if (!on_line.to_name_prompt(10000)) {
        report_skipped("idle on line", "<= 0.01% of a core", "the name prompt never came");
        return;
    }
    bench::sleep_ms(1000);  // the local door is at its first pause by now
    if (!local.running()) {
        report_skipped("idle local", "<= 0.01% of a core", "the local door ended");
        return;
    }
    const long windows = std::min(seconds, 6L);
    pid_t bare = start_bare_sleeper();
    IdleWatch line_watch(on_line.pid()), local_watch(local.pid()), bare_watch(bare);
    std::int64_t t0 = bench::now_ns(), mark = t0;
    for (long w = 1; w <= windows; ++w) {
        bench::sleep_ms(seconds * 1000 * w / windows - (mark - t0) / 1000000);
        std::int64_t now = bench::now_ns();
        line_watch.window_ends(now - mark);
        local_watch.window_ends(now - mark);
        bare_watch.window_ends(now - mark);
        mark = now;
    }
    kill(bare, SIGKILL);
    waitpid(bare, nullptr, 0);
    std::int64_t wall = mark - t0;
    report_idle("on line, name prompt", line_watch, wall);
    report_idle("local, first pause", local_watch, wall);
    report_bare_sleeper(bare_watch);
    report_wake_cost("on line", line_watch, bare_watch);
    report_wake_cost("local", local_watch, bare_watch);

    key_latency(on_line);
    bench::keys_with_gaps(on_line);
    report_memory("on line (after the keys)", on_line.pid());
    report_memory("local", local.pid());
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const char* mode = argc > 1 ? argv[1] : "all";
    const char* testdoor = testdoor_path();
    if (!testdoor || access(testdoor, X_OK) != 0) {
        report_skipped("test door measurements", "-", "no testdoor binary in this build");
        return 0;
    }
    bool all = std::strcmp(mode, "all") == 0;
    if (all || std::strcmp(mode, "start") == 0)
        start_time(testdoor);
    if (all || std::strcmp(mode, "idle") == 0)
        idle_and_keys(testdoor);
    if (all || std::strcmp(mode, "fleet") == 0)
        bench::fleet(testdoor);
    return 0;
}
