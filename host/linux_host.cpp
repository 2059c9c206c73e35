// The Linux host.
#include "host/linux_host.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/lines.h"
#include "pc/machine.h"

namespace host {

std::time_t LinuxHost::time_now() { return ::time(nullptr); }

std::uint64_t LinuxHost::monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

void LinuxHost::sleep_seconds(unsigned seconds) { ::sleep(seconds); }

// Sleeps until a key or caller byte arrives, a line hangs up, or the wall
// clock reaches its next whole second: nothing the kit watches changes
// sooner, so an idle door wakes about once a second.
void LinuxHost::idle() {
    sysop.going_idle(monotonic_ms());
    constexpr int most = pc::Fossil::port_count + 1;
    int descriptors[most];
    int n = pc::machine().fossil.poll_fds(descriptors, pc::Fossil::port_count);
    if (sysop.key_fd() >= 0)
        descriptors[n++] = sysop.key_fd();
    pollfd fds[most];
    for (int i = 0; i < n; ++i)
        fds[i] = {descriptors[i], POLLIN, 0};

    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int ms = static_cast<int>(1000 - now.tv_nsec / 1000000);
    int limit = sysop.wait_limit_ms(monotonic_ms());
    if (limit >= 0)
        ms = std::min(ms, limit);
    ::poll(fds, static_cast<nfds_t>(n), ms);
}

void LinuxHost::poll_keyboard() { sysop.poll_keys(monotonic_ms()); }

void LinuxHost::screen_touched() { sysop.screen_touched(monotonic_ms()); }

void LinuxHost::stdout_written(const char* text, std::size_t n) { sysop.stdout_written(text, n); }

void LinuxHost::close_files() { std::fflush(nullptr); }

void LinuxHost::exit(int code) { std::exit(code); }

// From inside an exit handler: the C library's exit may not run again, so
// give everything back here and leave at once.
void LinuxHost::exit_now(int code) {
    finish();
    std::fflush(nullptr);
    ::_exit(code);
}

void LinuxHost::finish() {
    sysop.finish();
    restore_lines();
}

}  // namespace host
