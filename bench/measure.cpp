// Clocks and /proc counters.
#include "bench/measure.h"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

std::int64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

// Calls `each` with the path of every task directory of `pid`.
template <typename F>
void for_each_task(pid_t pid, F each) {
    char dir[64];
    std::snprintf(dir, sizeof dir, "/proc/%d/task", static_cast<int>(pid));
    DIR* d = opendir(dir);
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::string path = std::string(dir) + "/" + e->d_name;
        each(path.c_str());
    }
    closedir(d);
}

// The number after `key` in a /proc status file, or -1.
long status_field(const char* path, const char* key) {
    std::FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    std::size_t klen = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, klen) == 0) {
            value = std::strtol(line + klen, nullptr, 10);
            break;
        }
    std::fclose(f);
    return value;
}

}  // namespace

std::int64_t cpu_ns(pid_t pid) {
    std::int64_t total = 0;
    for_each_task(pid, [&](const char* task) {
        char path[512];
        std::snprintf(path, sizeof path, "%s/schedstat", task);
        if (std::FILE* f = std::fopen(path, "r")) {
            long long run = 0;
            if (std::fscanf(f, "%lld", &run) == 1)
                total += run;
            std::fclose(f);
        }
    });
    return total;
}

Switches switches(pid_t pid) {
    Switches s;
    for_each_task(pid, [&](const char* task) {
        char path[512];
        std::snprintf(path, sizeof path, "%s/status", task);
        s.voluntary += std::max(0L, status_field(path, "voluntary_ctxt_switches:"));
        s.involuntary += std::max(0L, status_field(path, "nonvoluntary_ctxt_switches:"));
    });
    return s;
}

long peak_rss_kb(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    return status_field(path, "VmHWM:");
}

long pss_kb(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/smaps_rollup", static_cast<int>(pid));
    return status_field(path, "Pss:");
}

double percentile(std::vector<double>& samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    double rank = p / 100.0 * static_cast<double>(samples.size() - 1);
    std::size_t lo = static_cast<std::size_t>(rank);
    std::size_t hi = std::min(lo + 1, samples.size() - 1);
    double frac = rank - static_cast<double>(lo);
    return samples[lo] * (1 - frac) + samples[hi] * frac;
}

long env_long(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return (*end == '\0' && value > 0) ? value : fallback;
}

void sleep_ms(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace bench
