// Key echo as a person types: keys 10 ms apart, so that the door sleeps
// between them and every key costs it a wake-up. Blocks of the door's keys
// and of a plain echo process's keys are taken in turn, so both see the
// same machine; the rows are ratios to the plain echo.
#include <cstdio>
#include <vector>

#include "bench/echo_process.h"
#include "bench/measure.h"
#include "bench/process_parts.h"
#include "bench/report.h"

namespace bench {

namespace {

constexpr long gap_ms = 10;
constexpr long block = 50;

// Round trips, CPU time and wake-ups of one side.
struct Side {
    std::vector<double> trips;
    std::int64_t cpu = 0;
    long wakes = 0;
    std::int64_t wall = 0;

    // Takes `n` keys 10 ms apart; `key(i)` is the i-th key and the bytes
    // its echo has. False when an echo never came.
    template <typename Key>
    bool take(pid_t pid, int fd, long n, Key key) {
        std::int64_t cpu0 = cpu_ns(pid), t0 = now_ns();
        long wakes0 = switches(pid).voluntary;
        for (long i = 0; i < n; ++i) {
            sleep_ms(gap_ms);
            auto [ch, bytes] = key(static_cast<long>(trips.size()));
            double t = round_trip(fd, ch, bytes);
            if (t < 0)
                return false;
            trips.push_back(t);
        }
        cpu += cpu_ns(pid) - cpu0;
        wakes += switches(pid).voluntary - wakes0;
        wall += now_ns() - t0;
        return true;
    }
    double cpu_a_key() const { return static_cast<double>(cpu) / static_cast<double>(trips.size()); }
    double wakes_a_key() const { return static_cast<double>(wakes) / static_cast<double>(trips.size()); }
    // Less the wake-up once a second that a waiting door makes anyway.
    double key_wakes_a_key() const {
        return (static_cast<double>(wakes) - static_cast<double>(wall) / 1e9) / static_cast<double>(trips.size());
    }
};

struct KeyAndEcho {
    char key;
    std::size_t bytes;
};

// A letter is echoed as itself (a capital first), a Backspace as "\b \b".
KeyAndEcho door_key(long i) { return i % 2 == 0 ? KeyAndEcho{'a', 1} : KeyAndEcho{'\b', 3}; }
KeyAndEcho plain_key(long) { return {'a', 1}; }

}  // namespace

void keys_with_gaps(DoorProcess& door) {
    const long keys = env_long("BENCH_GAP_KEYS", 300);
    EchoProcess echo;
    discard_input(door.caller());
    Side d, p;
    for (long done = 0; done < keys; done += block) {
        if (!d.take(door.pid(), door.caller(), block, door_key) ||
            !p.take(echo.pid(), echo.caller(), block, plain_key)) {
            report_skipped("key echo, keys 10 ms apart", "-", "an echo never came");
            return;
        }
    }
    double d_median = percentile(d.trips, 50), p_median = percentile(p.trips, 50);
    double d_p99 = percentile(d.trips, 99), p_p99 = percentile(p.trips, 99);
    char result[160];
    std::snprintf(result, sizeof result, "%.2fx (%.0f us; plain echo %.0f us; %ld keys)", d_median / p_median,
                  d_median / 1e3, p_median / 1e3, keys);
    report_row("key echo, keys 10 ms apart: median", result, "<= 1.2x plain", d_median <= 1.2 * p_median);
    std::snprintf(result, sizeof result, "%.2fx (%.0f us; plain echo %.0f us)", d_p99 / p_p99, d_p99 / 1e3,
                  p_p99 / 1e3);
    report_row("key echo, keys 10 ms apart: p99", result, "<= 2x plain", d_p99 <= 2 * p_p99);
    std::snprintf(result, sizeof result, "%.2fx (%.1f us; plain echo %.1f us)", d.cpu_a_key() / p.cpu_a_key(),
                  d.cpu_a_key() / 1e3, p.cpu_a_key() / 1e3);
    report_row("key echo, keys 10 ms apart: CPU a key", result, "<= 2x plain", d.cpu_a_key() <= 2 * p.cpu_a_key());
    std::snprintf(result, sizeof result, "%.2f (%.2f with the idle second's; plain echo %.2f)", d.key_wakes_a_key(),
                  d.wakes_a_key(), p.wakes_a_key());
    report_row("key echo, keys 10 ms apart: wake-ups a key", result, "<= 1", d.key_wakes_a_key() <= 1.0);
}

}  // namespace bench
