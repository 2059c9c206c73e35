// A PC for tests: virtual clock, scripted keyboard and caller line, a log of
// interrupt requests, the screen as text, captured standard output, and an
// exit that a test can catch.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "pc/line.h"
#include "pc/machine.h"

namespace testpc {

// Thrown by the test host's exit, so a test sees the code without a fork.
struct Exited {
    int code;
};

// Runs f, which should end the process; the code it ended with, or -1
// when it returned.
template <class F>
int exit_code(F f) {
    try {
        f();
    } catch (const Exited& e) {
        return e.code;
    }
    return -1;
}

// One interrupt request as the kit made it.
struct Request {
    std::uint8_t vector;
    std::uint16_t ax, bx, cx, dx;
};

class TestHost : public pc::Host {
public:
    static constexpr std::time_t epoch = 1'800'000'000;  // a 2027 instant

    // The clock stands still between waits; a program that reads it a
    // million times without waiting spins, and the test fails (throws).
    std::time_t time_now() override;
    // Each reading takes a millisecond of virtual time, as a poll of the
    // tick count takes real time on a PC, so a loop that only watches the
    // tick count still ends.
    std::uint64_t monotonic_ms() override;
    std::uint64_t monotonic_us() override { return ms * 1000; }
    void sleep_seconds(unsigned seconds) override;
    bool wait(const pc::Wait& what) override;
    void poll_keyboard() override;
    void stdout_written(const char* text, std::size_t n) override { out.append(text, n); }
    void stdout_moved() override { ++stdout_moves; }
    [[noreturn]] void exit(int code) override { throw Exited{code}; }
    [[noreturn]] void exit_now(int code) override { throw Exited{code}; }
    // Says what line_text and line_problems hold.
    std::size_t describe_line(int port, int handle, bool problems, char* out, std::size_t size) override;

    // Moves the virtual clock on, delivering what falls due.
    void advance_ms(std::uint64_t delta);
    // A key reaches the BIOS buffer once the clock reaches `at_ms`.
    void key_at(std::uint64_t at_ms, std::uint8_t scan, std::uint8_t ch);
    void key(std::uint8_t ch) { key_at(ms, 0, ch); }
    void ext_key(std::uint8_t scan) { key_at(ms, scan, 0); }
    // The earliest moment something scripted falls due (keys and caller
    // bytes only when asked for), or 0 when nothing.
    std::uint64_t next_event_ms(bool keys = true, bool caller_bytes = true) const;

    std::uint64_t ms = 0;
    std::string out;  // standard output as written
    std::string line_text, line_problems;  // what describe_line says
    int described_port = -1, described_handle = -1;
    int stdout_moves = 0;  // texts on standard output put elsewhere than the last ended
    int waits = 0;
    int sleeps = 0;

private:
    struct Key {
        std::uint64_t at;
        std::uint8_t scan, ch;
    };
    std::deque<Key> keys_;
    long reads_standing_ = 0;  // clock readings since the clock last moved
};

// A caller's line: bytes that arrive at set moments, carrier that can drop,
// and what the door sent.
class ScriptedLine : public pc::Line {
public:
    explicit ScriptedLine(TestHost& host);
    ~ScriptedLine() override;

    long read(std::uint8_t* buf, std::size_t n) override;
    long write(const std::uint8_t* buf, std::size_t n) override;
    bool carrier() override;
    void hang_up() override { hung_up = true; }
    // A number the test host never polls, when the line is `watched`.
    int poll_fd() const override { return watched ? 1000 : -1; }

    void send(const std::string& bytes, std::uint64_t at_ms);
    void send(const std::string& bytes) { send(bytes, host_.ms); }
    // Carrier goes at `from_ms` and comes back at `until_ms` (0: never).
    void drop_carrier(std::uint64_t from_ms, std::uint64_t until_ms = 0);
    // The caller reads nothing from `from_ms` until `until_ms` (0: never):
    // what the door sends meanwhile stays in the driver.
    void stop_reading(std::uint64_t from_ms, std::uint64_t until_ms = 0);
    std::uint64_t next_event_ms(bool bytes) const;
    // Some byte has arrived and not yet been read.
    bool rx_due() const { return !rx_.empty() && rx_.front().first <= host_.ms; }

    std::string sent;  // what the door sent the caller
    bool hung_up = false;
    // The host's wait watches the line, as it watches a descriptor: a wait
    // that runs out its time tells the driver the line had nothing to read.
    bool watched = false;
    // A change of carrier ends a wait, as a socket's hang-up does; a serial
    // line's DCD raises no event, and only a look at the line finds it.
    bool carrier_wakes_waits = true;

private:
    TestHost& host_;
    std::deque<std::pair<std::uint64_t, std::uint8_t>> rx_;
    std::uint64_t drop_from_ = 0, drop_until_ = 0;
    bool dropping_ = false;
    std::uint64_t deaf_from_ = 0, deaf_until_ = 0;
    bool deaf_ = false;
};

// The test PC: a machine on a test host, with its request log.
class TestMachine {
public:
    TestMachine();
    ~TestMachine();

    // Whether requests are logged (from the start). Without the log the
    // devices answer the hot requests by direct calls, as in a real door.
    void log_requests(bool on);

    // A row of the screen as text (CP437 bytes), trailing blanks kept.
    std::string row(int r) const;
    std::uint8_t attr(int r, int c) const { return pc.video.attr_at(r, c); }
    // The requests made to one vector, in order.
    std::vector<Request> requests(std::uint8_t vector) const;

    TestHost host;
    pc::Machine pc{host};
    std::vector<Request> log;
};

}  // namespace testpc
