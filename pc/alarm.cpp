// The alarm as a Linux timer descriptor: reading it sleeps until it expires.
#include "pc/alarm.h"

#include <errno.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace pc {

namespace {
void set(int fd, long ns) {
    itimerspec when = {};
    when.it_value.tv_sec = ns / 1000000000;
    when.it_value.tv_nsec = ns % 1000000000;
    timerfd_settime(fd, 0, &when, nullptr);
}
}  // namespace

void Alarm::open() {
    if (fd_ < 0)
        fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    timespec tick;  // the coarse clock moves once a tick
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &tick) == 0)
        tick_us_ = tick.tv_sec * 1000000 + tick.tv_nsec / 1000;
}

Alarm::~Alarm() {
    if (fd_ >= 0)
        ::close(fd_);
}

void Alarm::ring_now() { set(fd_, 1); }

void Alarm::ring_in(long us) { set(fd_, us * 1000); }

void Alarm::cancel() { set(fd_, 0); }

// Without a timer descriptor (a kernel that refuses one) the sleeper looks
// again every millisecond instead: slower to wake, never stuck.
void Alarm::wait() {
    if (fd_ < 0) {
        timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
        return;
    }
    std::uint64_t expiries;
    while (::read(fd_, &expiries, sizeof expiries) < 0 && errno == EINTR) {
    }
}

}  // namespace pc
