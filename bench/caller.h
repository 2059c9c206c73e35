// The caller's end of a socket pair: a reader that takes everything as fast
// as it arrives, and reads that wait for a given text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace bench {

// A connected pair of stream sockets: one end for the door, one for the caller.
struct SocketPair {
    int door = -1;
    int caller = -1;
    SocketPair();
    ~SocketPair();
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
};

// Reads a descriptor as fast as it can in a thread of its own, counting
// the bytes and throwing them away.
class Drain {
public:
    explicit Drain(int fd);
    ~Drain();
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;

    std::uint64_t bytes() const { return bytes_.load(); }
    // CPU time of the reading thread so far, in nanoseconds.
    std::int64_t cpu_ns() const;
    // Waits until `n` bytes in all have arrived; false after `timeout_ms`.
    bool wait_for(std::uint64_t n, int timeout_ms);

private:
    void loop();

    int fd_;
    int stop_pipe_[2];
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<std::uint64_t> target_{UINT64_MAX};
    std::mutex mutex_;
    std::condition_variable reached_;
    std::thread thread_;
};

// Reads from `fd` until `text` has arrived; false after `timeout_ms` or at
// the end of the stream. What was read is appended to `seen` when given.
bool read_until(int fd, const char* text, int timeout_ms, std::string* seen = nullptr);
// Reads exactly `n` bytes; false after `timeout_ms` or at the end of the stream.
bool read_exactly(int fd, char* buf, std::size_t n, int timeout_ms);
// Writes all of `text`; false when the peer has gone.
bool write_all(int fd, const char* text, std::size_t n);
// Reads and forgets whatever is waiting, without waiting for more.
void discard_input(int fd);

}  // namespace bench
