// The Linux host's clocks and waits, on the real clock.
#include "host/linux_host.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "host/line/hangup_signal.h"
#include "pc/machine.h"

namespace {

double seconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void on_signal(int) {}

// Interrupts `thread` with SIGUSR1 every 50 ms while it lives (a caught
// signal, as a terminal resize is for a door with a sysop's view).
class Interrupter {
public:
    explicit Interrupter(pthread_t thread) : thread_(thread) {
        struct sigaction action = {};
        action.sa_handler = on_signal;
        sigaction(SIGUSR1, &action, &saved_);
        sender_ = std::thread([this] {
            while (!stop_) {
                pthread_kill(thread_, SIGUSR1);
                timespec pause = {0, 50'000'000};
                nanosleep(&pause, nullptr);
            }
        });
    }
    ~Interrupter() {
        stop_ = true;
        sender_.join();
        sigaction(SIGUSR1, &saved_, nullptr);
    }

private:
    pthread_t thread_;
    struct sigaction saved_ = {};
    std::atomic<bool> stop_{false};
    std::thread sender_;
};

TEST(LinuxHostTest, SleepLastsItsWholeSecondThroughSignals) {
    host::LinuxHost host;
    Interrupter interrupter(pthread_self());
    double begun = seconds(CLOCK_MONOTONIC);
    host.sleep_seconds(1);
    EXPECT_GE(seconds(CLOCK_MONOTONIC) - begun, 1.0);
}

// time() reads a coarse clock that turns after the precise one: the wait
// must not end before time() shows its second, nor a second after.
TEST(LinuxHostTest, AWaitForASecondEndsOnceTimeShowsIt) {
    host::LinuxHost host;
    pc::Machine machine(host);
    for (int i = 0; i < 3; ++i) {
        pc::Wait what;
        what.second = time(nullptr) + 1;
        host.wait(what);
        EXPECT_GE(time(nullptr), what.second);
        EXPECT_LT(seconds(CLOCK_REALTIME) - static_cast<double>(what.second), 0.25);
    }
}

TEST(LinuxHostTest, AWaitForTheMonotonicClockEndsOnTime) {
    host::LinuxHost host;
    pc::Machine machine(host);
    pc::Wait what;
    what.until_ms = host.monotonic_ms() + 30;
    host.wait(what);
    EXPECT_GE(host.monotonic_ms(), what.until_ms);
}

// A hang-up signal that came before the wait is found by reading the line,
// so such a wait never reports the lines quiet.
TEST(LinuxHostDeathTest, AWaitAfterAHangupSignalIsNeverQuiet) {
    EXPECT_EXIT(
        {
            host::LinuxHost host;
            pc::Machine machine(host);
            host::watch_hangup_signal();
            raise(SIGHUP);
            pc::Wait what;
            what.caller_bytes = true;
            what.until_ms = host.monotonic_ms() + 20;
            std::_Exit(host.wait(what) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
