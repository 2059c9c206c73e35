// The transmitter's alarm: it goes off now or at a deadline, and a
// cancelled one stays quiet.
#include "pc/alarm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// One wait on an alarm that `set_up` prepares, in a child process: it must
// return after `least_us` and within `most_us`. A sleeper that never wakes
// is ended by the system's alarm signal, which fails the test rather than
// hanging the suite.
void expect_wait_between(void (*set_up)(pc::Alarm&), long least_us, long most_us) {
    EXPECT_EXIT(
        {
            ::alarm(20);
            pc::Alarm alarm;
            set_up(alarm);
            auto start = Clock::now();
            alarm.wait();
            long us = static_cast<long>(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            std::fprintf(stderr, "woke after %ld us\n", us);
            std::_Exit(us >= least_us && us <= most_us ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "woke after");
}

TEST(AlarmDeathTest, RungNowTheSleeperWakesAtOnce) {
    expect_wait_between(
        [](pc::Alarm& alarm) {
            alarm.open();
            alarm.ring_now();
        },
        0, 1'000'000);
}

TEST(AlarmTest, GoesOffNoSoonerThanItsDeadline) {
    pc::Alarm alarm;
    alarm.open();
    auto start = Clock::now();
    alarm.ring_in(5000);
    alarm.wait();
    EXPECT_GE(Clock::now() - start, std::chrono::microseconds(5000));
}

// A sleeper whose alarm was set and then cancelled sleeps on until the
// alarm is rung again.
TEST(AlarmTest, ACancelledAlarmStaysQuiet) {
    pc::Alarm alarm;
    alarm.open();
    std::atomic<bool> woke{false};
    alarm.ring_in(1000);
    alarm.cancel();
    std::thread sleeper([&] {
        alarm.wait();
        woke = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    alarm.ring_now();
    sleeper.join();
    EXPECT_TRUE(woke);
}

// Without its descriptor (never opened, or refused) the sleeper looks
// again by itself after a millisecond, instead of sleeping for ever or
// spinning.
TEST(AlarmDeathTest, WithoutItsDescriptorTheSleeperStillWakes) {
    expect_wait_between([](pc::Alarm& alarm) { alarm.ring_in(1'000'000); }, 1000, 1'000'000);
}

}  // namespace
