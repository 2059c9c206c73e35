// The transmitter's alarm: it goes off now or at a deadline, and a
// cancelled one stays quiet.
#include "pc/alarm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

TEST(AlarmTest, RungNowTheSleeperWakesAtOnce) {
    pc::Alarm alarm;
    alarm.open();
    alarm.ring_now();
    alarm.wait();  // returns: it has gone off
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
// again by itself instead of sleeping for ever.
TEST(AlarmTest, WithoutItsDescriptorTheSleeperStillWakes) {
    pc::Alarm alarm;
    alarm.ring_in(1000000);
    alarm.wait();
}

}  // namespace
