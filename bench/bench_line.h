// A caller line over a connected socket, for the in-process benchmarks:
// sends without blocking and, when the caller is slow, waits for room in
// poll (as the host's descriptor line does).
#pragma once

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>

#include "pc/line.h"

namespace bench {

class SocketLine : public pc::Line {
public:
    explicit SocketLine(int fd) : fd_(fd) {}

    long read(std::uint8_t* buf, std::size_t n) override {
        if (gone_)
            return -1;
        ssize_t got = ::recv(fd_, buf, n, MSG_DONTWAIT);
        if (got > 0)
            return got;
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return 0;
        gone_ = true;
        return -1;
    }
    long write(const std::uint8_t* buf, std::size_t n) override {
        for (int tries = 0; tries < 2; ++tries) {
            if (gone_)
                return -1;
            ssize_t put = ::send(fd_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (put >= 0)
                return put;
            if (errno != EAGAIN && errno != EINTR)
                return -1;
            pollfd p = {fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
        return 0;
    }
    bool carrier() override { return !gone_; }
    void hang_up() override {
        gone_ = true;
        ::shutdown(fd_, SHUT_RDWR);
    }
    int poll_fd() const override { return fd_; }

private:
    int fd_;
    std::atomic<bool> gone_{false};
};

}  // namespace bench
