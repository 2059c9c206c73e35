// Connecting back to a listening BBS.
#include "host/line/socket_line.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace host {

namespace {

timespec monotonic_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Milliseconds left until `deadline`, at least 1 so that a last try waits a
// little rather than for ever (a timeout of 0 means no timeout).
long ms_left(const timespec& deadline) {
    timespec now = monotonic_now();
    long ms = (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
    return ms > 0 ? ms : 1;
}

// A connect that gives up at `deadline`: a listener whose queue is full
// never answers, and the kernel would wait minutes. The send timeout is
// what bounds a blocking connect; it is cleared again afterwards.
int connect_by(int fd, const sockaddr* addr, socklen_t len, const timespec& deadline) {
    long ms = ms_left(deadline);
    timeval limit = {ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int rc = ::connect(fd, addr, len);
    int err = errno;
    timeval none = {0, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    errno = err;
    return rc;
}

timespec deadline_from_now() {
    timespec deadline = monotonic_now();
    deadline.tv_sec += SocketLine::connect_timeout_s;
    return deadline;
}

// How a blocking connect reports that its send timeout ran out.
bool timed_out(int err) {
    return err == EINPROGRESS || err == EAGAIN || err == EWOULDBLOCK || err == ETIMEDOUT;
}

// getaddrinfo has no time limit of its own: the lookup runs on a thread of
// its own, and the door waits for it only until the deadline. A lookup
// still running then is left to end by itself and free what it found.
struct Lookup {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false, abandoned = false;
    int rc = EAI_AGAIN;
    addrinfo* found = nullptr;
    std::string host, port;
};

void run_lookup(const std::shared_ptr<Lookup>& lookup) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = SocketLine::name_lookup(lookup->host.c_str(), lookup->port.c_str(), &hints, &found);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    if (lookup->abandoned) {
        if (rc == 0)
            freeaddrinfo(found);
        return;
    }
    lookup->rc = rc;
    lookup->found = found;
    lookup->done = true;
    lookup->ended.notify_all();
}

// getaddrinfo's answer by `deadline`; false when there was none by then.
bool look_up_by(const char* host, const char* port, const timespec& deadline, int* rc,
                addrinfo** found) {
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    lookup->port = port;
    try {
        std::thread([lookup] {
            sigset_t all;  // signals are the door's thread's to take
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            run_lookup(lookup);
        }).detach();
    } catch (const std::system_error&) {
        run_lookup(lookup);  // no thread to be had: look up here, unbounded
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->ended.wait_for(lock, std::chrono::milliseconds(ms_left(deadline)),
                                [&] { return lookup->done; })) {
        lookup->abandoned = true;
        return false;
    }
    *rc = lookup->rc;
    *found = lookup->found;
    return true;
}

// What a failed connect says: the timeout in words, else the system's text.
struct Why {
    char text[64];
    explicit Why(int err) {
        if (timed_out(err))
            std::snprintf(text, sizeof text, "no answer within %d seconds", SocketLine::connect_timeout_s);
        else
            std::snprintf(text, sizeof text, "%s", std::strerror(err));
    }
};

}  // namespace

SocketLine::NameLookup SocketLine::name_lookup = ::getaddrinfo;

SocketLine::SocketLine(const char* label, const char* where, const char* port)
    : FdLine(label, -1, -1) {
    std::snprintf(where_, sizeof where_, "%s", where);
    std::snprintf(port_, sizeof port_, "%s", port ? port : "");
}

bool SocketLine::open() {
    if (fd() >= 0)
        return true;
    int fd = port_[0] ? connect_tcp() : connect_unix();
    return fd >= 0 && adopt(fd);
}

int SocketLine::connect_tcp() {
    const timespec deadline = deadline_from_now();
    addrinfo* found = nullptr;
    int rc;
    if (!look_up_by(where_, port_, deadline, &rc, &found)) {
        fail(Why(ETIMEDOUT).text);
        return -1;
    }
    if (rc != 0) {
        fail(gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    int err = 0;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
        } else if (connect_by(fd, a->ai_addr, a->ai_addrlen, deadline) != 0) {
            err = errno;
            ::close(fd);
            fd = -1;
            if (timed_out(err))
                break;  // the time is used up
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        fail(Why(err).text);
        return -1;
    }
    int one = 1;  // echoes and prompts go out at once
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int SocketLine::connect_unix() {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (std::strlen(where_) >= sizeof addr.sun_path) {
        fail("socket path too long");
        return -1;
    }
    std::strcpy(addr.sun_path, where_);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        connect_by(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr, deadline_from_now()) == 0)
        return fd;
    fail(Why(errno).text);
    if (fd >= 0)
        ::close(fd);
    return -1;
}

}  // namespace host
