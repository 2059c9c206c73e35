// The Linux host.
#include "host/linux_host.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"

namespace host {

std::time_t LinuxHost::time_now() { return ::time(nullptr); }

std::uint64_t LinuxHost::monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

void LinuxHost::sleep_seconds(unsigned seconds) { ::sleep(seconds); }

// Sleeps until a caller line has input or hangs up, or the wall clock
// reaches its next whole second: nothing the kit watches changes sooner.
void LinuxHost::idle() {
    pollfd fds[pc::Fossil::port_count];
    int ports[pc::Fossil::port_count];
    int n = pc::machine().fossil.poll_fds(ports, pc::Fossil::port_count);
    for (int i = 0; i < n; ++i)
        fds[i] = {ports[i], POLLIN, 0};
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int ms = static_cast<int>(1000 - now.tv_nsec / 1000000);
    ::poll(fds, static_cast<nfds_t>(n), ms);
}

void LinuxHost::close_files() { std::fflush(nullptr); }

void LinuxHost::exit(int code) { std::exit(code); }

void LinuxHost::exit_now(int code) { ::_exit(code); }

}  // namespace host
