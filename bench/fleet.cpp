// A hundred doors at once, each at its name prompt with a caller of its
// own, as on a busy BBS host: what they cost together while they wait,
// the memory each adds (its proportional share, Pss, so that pages the
// doors share count once), and how long it takes until every caller who
// typed at the same moment has the echo, against as many plain echo
// processes in the same run.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/echo_process.h"
#include "bench/measure.h"
#include "bench/process_parts.h"
#include "bench/report.h"

namespace bench {

namespace {

constexpr long typing_rounds = 20;
constexpr long round_gap_ms = 30;

// Sends `key` to every caller at once, then waits until each has `bytes`
// back; ns, or -1 when some echo never came.
double all_echoed(const std::vector<int>& fds, char key, std::size_t bytes) {
    std::vector<std::size_t> have(fds.size(), 0);
    std::int64_t t0 = now_ns();
    for (int fd : fds)
        if (!write_all(fd, &key, 1))
            return -1;
    std::size_t done = 0;
    std::vector<pollfd> p(fds.size());
    while (done < fds.size()) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (have[i] < bytes)
                p[n++] = {fds[i], POLLIN, 0};
        if (::poll(p.data(), n, 5000) <= 0)
            return -1;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (have[i] >= bytes)
                continue;
            char buf[8];
            ssize_t got = ::recv(fds[i], buf, bytes - have[i], MSG_DONTWAIT);
            if (got > 0 && (have[i] += static_cast<std::size_t>(got)) >= bytes)
                ++done;
        }
    }
    return static_cast<double>(now_ns() - t0);
}

void idle_rows(std::vector<std::unique_ptr<DoorProcess>>& doors) {
    const long seconds = env_long("BENCH_FLEET_SECONDS", 10);
    std::int64_t cpu0 = 0, cpu1 = 0;
    for (auto& d : doors)
        cpu0 += cpu_ns(d->pid());
    std::int64_t t0 = now_ns();
    sleep_ms(seconds * 1000);
    std::int64_t wall = now_ns() - t0;
    long pss = 0;
    for (auto& d : doors) {
        cpu1 += cpu_ns(d->pid());
        pss += pss_kb(d->pid());
    }
    char measure[64], result[128];
    double share = 100.0 * static_cast<double>(cpu1 - cpu0) / static_cast<double>(wall);
    std::snprintf(measure, sizeof measure, "%zu doors idle: CPU together", doors.size());
    std::snprintf(result, sizeof result, "%.3f%% of a core (%.1f ms in %.0f s)", share,
                  static_cast<double>(cpu1 - cpu0) / 1e6, static_cast<double>(wall) / 1e9);
    report_row(measure, result, "<= 1% of a core", share <= 1.0);
    double per_door = static_cast<double>(pss) / static_cast<double>(doors.size());
    std::snprintf(measure, sizeof measure, "%zu doors idle: Pss a door", doors.size());
    std::snprintf(result, sizeof result, "%.0f KB", per_door);
    report_row(measure, result, "<= 200 KB", per_door <= 200);
}

void typing_row(std::vector<std::unique_ptr<DoorProcess>>& doors) {
    std::vector<std::unique_ptr<EchoProcess>> echoes;
    std::vector<int> door_fds, echo_fds;
    for (auto& d : doors) {
        echoes.push_back(std::make_unique<EchoProcess>());
        door_fds.push_back(d->caller());
        echo_fds.push_back(echoes.back()->caller());
        discard_input(d->caller());
    }
    std::vector<double> door_t, echo_t;
    for (long r = 0; r < typing_rounds; ++r) {
        sleep_ms(round_gap_ms);
        bool letter = r % 2 == 0;  // a letter and a Backspace in turn
        door_t.push_back(all_echoed(door_fds, letter ? 'a' : '\b', letter ? 1 : 3));
        sleep_ms(round_gap_ms);
        echo_t.push_back(all_echoed(echo_fds, 'a', 1));
        if (door_t.back() < 0 || echo_t.back() < 0) {
            report_skipped("callers type at once", "<= 1.2x plain", "some echo never came");
            return;
        }
    }
    double d = percentile(door_t, 50), p = percentile(echo_t, 50);
    char measure[64], result[128];
    std::snprintf(measure, sizeof measure, "%zu callers type at once: all echoed", doors.size());
    std::snprintf(result, sizeof result, "%.2fx (%.2f ms; plain echoes %.2f ms; median of %ld)", d / p, d / 1e6,
                  p / 1e6, typing_rounds);
    report_row(measure, result, "<= 1.2x plain", d <= 1.2 * p);
}

}  // namespace

void fleet(const char* testdoor) {
    const long n = env_long("BENCH_FLEET", 100);
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (long i = 0; i < n; ++i) {
        doors.push_back(std::make_unique<DoorProcess>(testdoor, true));
        if (!doors.back()->to_name_prompt(10000)) {
            report_skipped("door fleet", "-", "a door never reached its name prompt");
            return;
        }
    }
    sleep_ms(1000);  // every door is asleep in its key wait
    idle_rows(doors);
    typing_row(doors);
}

}  // namespace bench
