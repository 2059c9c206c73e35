// The doctor's host.
#include "tools/doctor/doctor_host.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/line/line_report.h"

namespace doctor {

namespace {
std::uint64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000 + static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

std::time_t DoctorHost::time_now() { return ::time(nullptr); }
std::uint64_t DoctorHost::monotonic_ms() { return monotonic_ns() / 1'000'000; }
std::uint64_t DoctorHost::monotonic_us() { return monotonic_ns() / 1000; }

// A setting the door would stop at comes first: the rest is said as if it
// were unset.
std::size_t DoctorHost::describe_line(int port, int handle, bool problems, char* out, std::size_t size) {
    if (line_error.empty() || size == 0)
        return host::describe_line(port, handle, problems, out, size);
    int n = std::snprintf(out, size, problems ? "  - %s: the door stops at once with 104.\n" : "  %s\n",
                          line_error.c_str());
    std::size_t len = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), size - 1);
    return len + host::describe_line(port, handle, problems, out + len, size - len);
}

void DoctorHost::exit(int code) { std::exit(code); }
void DoctorHost::exit_now(int code) { _exit(code); }

}  // namespace doctor
