// The caller's end of a socket pair.
#include "bench/caller.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/measure.h"

namespace bench {

SocketPair::SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        std::perror("socketpair");
        std::exit(2);
    }
    door = fds[0];
    caller = fds[1];
}

SocketPair::~SocketPair() {
    if (door >= 0)
        ::close(door);
    if (caller >= 0)
        ::close(caller);
}

Drain::Drain(int fd) : fd_(fd) {
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    thread_ = std::thread([this] { loop(); });
}

Drain::~Drain() {
    char b = 0;
    (void)!::write(stop_pipe_[1], &b, 1);
    thread_.join();
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
}

void Drain::loop() {
    static char buf[1 << 16];
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!fds[0].revents)
            continue;
        ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0)
            return;
        if (n < 0)
            continue;
        std::uint64_t total = bytes_.fetch_add(static_cast<std::uint64_t>(n)) + static_cast<std::uint64_t>(n);
        if (total >= target_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            reached_.notify_all();
        }
    }
}

std::int64_t Drain::cpu_ns() const {
    clockid_t clock;
    timespec ts;
    if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &ts) != 0)
        return 0;
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool Drain::wait_for(std::uint64_t n, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    target_.store(n);
    bool ok = reached_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return bytes_.load() >= n; });
    target_.store(UINT64_MAX);
    return ok;
}

namespace {
// Waits until `fd` is readable; false when `deadline` (now_ns) passed.
bool wait_readable(int fd, std::int64_t deadline) {
    for (;;) {
        std::int64_t left = deadline - now_ns();
        if (left <= 0)
            return false;
        pollfd p = {fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left / 1000000) + 1);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}
}  // namespace

bool read_until(int fd, const char* text, int timeout_ms, std::string* seen) {
    std::int64_t deadline = now_ns() + static_cast<std::int64_t>(timeout_ms) * 1000000;
    std::string got;
    char buf[4096];
    while (got.find(text) == std::string::npos) {
        if (!wait_readable(fd, deadline))
            return false;
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
            if (seen)
                seen->append(buf, static_cast<std::size_t>(n));
        }
    }
    return true;
}

bool read_exactly(int fd, char* buf, std::size_t n, int timeout_ms) {
    std::int64_t deadline = now_ns() + static_cast<std::int64_t>(timeout_ms) * 1000000;
    std::size_t have = 0;
    while (have < n) {
        ssize_t got = ::recv(fd, buf + have, n - have, MSG_DONTWAIT);
        if (got > 0) {
            have += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0)
            return false;
        if (!wait_readable(fd, deadline))
            return false;
    }
    return true;
}

bool write_all(int fd, const char* text, std::size_t n) {
    while (n > 0) {
        ssize_t put = ::send(fd, text, n, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        text += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

void discard_input(int fd) {
    char buf[4096];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace bench
