// Helpers for tests that drive the FOSSIL driver over real descriptors:
// a machine on the Linux host, INT 14h requests, and waits that poll with
// generous timeouts instead of sleeping.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

#include "host/linux_host.h"
#include "pc/intr.h"
#include "pc/machine.h"

namespace linetest {

// The Linux host without its whole-second sleep, so the kit's grace
// second costs the test nothing.
class QuickHost : public host::LinuxHost {
public:
    void sleep_seconds(unsigned) override {}
};

inline pc::Regs fossil(std::uint8_t function, std::uint8_t al = 0, std::uint16_t port = 0) {
    pc::Regs r;
    r.ah = function;
    r.al = al;
    r.dx = port;
    pc::intr(0x14, r);
    return r;
}

inline bool carrier(std::uint16_t port = 0) { return fossil(0x03, 0, port).al & 0x80; }

// Sends every byte, retrying while the ring is full.
inline void send(const std::string& bytes, std::uint16_t port = 0) {
    for (char c : bytes)
        while (fossil(0x0B, static_cast<std::uint8_t>(c), port).ax == 0) {
        }
}

// Waits (in the idle call, which polls the line) until n bytes have come
// in or carrier is gone; returns what came.
inline std::string receive(std::size_t n, std::uint16_t port = 0) {
    std::string got;
    for (int passes = 0; got.size() < n && passes < 2000; ++passes) {
        pc::Regs s = fossil(0x03, 0, port);
        if (s.ah & 0x01) {
            got += static_cast<char>(fossil(0x02, 0, port).al);
            passes = 0;
        } else if (!(s.al & 0x80)) {
            break;
        } else {
            pc::Regs idle;
            pc::intr(0x28, idle);
        }
    }
    return got;
}

// Reads exactly n bytes from fd, polling up to 10 seconds for each piece.
inline std::string read_fd(int fd, std::size_t n) {
    std::string got;
    char buf[65536];
    while (got.size() < n) {
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        std::size_t want = std::min(sizeof buf, n - got.size());
        ssize_t r = ::read(fd, buf, want);
        if (r <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
}

inline void write_fd(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) {
            pollfd p = {fd, POLLOUT, 0};
            ::poll(&p, 1, 10000);
            continue;
        }
        done += static_cast<std::size_t>(w);
    }
}

// Nothing more arrives on fd within a short look (used after a marker has
// been read, so it never waits for the thing it checks).
inline bool quiet(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

}  // namespace linetest
