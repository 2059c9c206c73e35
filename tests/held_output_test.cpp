// A caller who does not read: the session is still supervised while its
// output waits, and an ending door gives the rest up after a few seconds.
#include "kit/held_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/door.h"
#include "kit/fossil.h"
#include "kit/output.h"
#include "kit/supervise.h"
#include "tests/kit_session.h"

namespace {

using kittest::Session;

// More than the driver's buffer holds, so that sending it has to wait for
// the caller.
const std::string more_than_the_driver_holds = std::string(70'000, 'x') + "end";

constexpr std::uint8_t ALT_X = 0x2D, ALT_H = 0x23, ALT_EQUALS = 0x83;

class HeldOutput : public kittest::SessionBothWays {};
INSTANTIATE_TEST_SUITE_P(Requests, HeldOutput, ::testing::Bool(), kittest::logged_or_direct);

TEST_P(HeldOutput, ACallerWhoStopsReadingForAMinuteLosesNothing) {
    go_on_line(false);
    line.stop_reading(0, 60'000);
    remote_puts(more_than_the_driver_holds.c_str());
    EXPECT_GE(m.host.ms, 60'000u);
    fossil_call(FOSSIL_DRAIN, 0);
    EXPECT_EQ(caller(), more_than_the_driver_holds);
}

// The door must not wait on such a caller past the deadline, nor keep the
// sysop from ending it: each way ends within the few seconds of grace an
// ending door gives the caller.
TEST_P(HeldOutput, ACallerWhoNeverReadsCannotHoldTheDoor) {
    const auto sending = [] { remote_puts(more_than_the_driver_holds.c_str()); };
    const struct {
        const char* name;
        std::uint8_t sysop_key;  // typed 5 seconds in; 0 for none
        std::function<void()> work;
        int code;
        std::uint64_t from_ms;  // when the door should start to end
    } cases[] = {
        {"the deadline while sending", 0, sending, EXIT_TIME_UP, 61'000},
        {"the deadline while the warning drains", 0, [] { time_check(); }, EXIT_TIME_UP, 61'000},
        {"Alt-X", ALT_X, sending, EXIT_SYSOP_END, 5'000},
        {"Alt-H", ALT_H, sending, EXIT_LOST_CARRIER, 5'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.host.ms = 0;
        kittest::start_session(60);
        go_on_line(true);
        line.stop_reading(0);
        m.host.key('a');  // a key typed before stays in the way
        if (c.sysop_key)
            m.host.key_at(5'000, c.sysop_key, 0);
        EXPECT_EQ(testpc::exit_code(c.work), c.code);
        EXPECT_GE(m.host.ms, c.from_ms);
        EXPECT_LE(m.host.ms, c.from_ms + ENDING_GRACE_SECONDS * 1000 + 1000);
        m.pc.keyboard.clear();
    }
}

// The sysop's other keys wait, in their order, for the next key wait.
TEST_F(Session, KeysThatDoNotEndTheDoorStayInOrderWhileTheCallerDoesNotRead) {
    go_on_line(false);
    line.stop_reading(0, 10'000);
    m.host.key_at(1'000, 0x1E, 'a');
    m.host.key_at(1'000, ALT_EQUALS, 0);
    m.host.key_at(1'000, 0x30, 'b');
    std::time_t deadline = door.time_end;
    remote_puts(more_than_the_driver_holds.c_str());
    EXPECT_GE(m.host.ms, 10'000u);
    EXPECT_EQ(door.time_end, deadline);
    EXPECT_EQ(m.pc.keyboard.pop(), 0x1E00 | 'a');
    EXPECT_EQ(m.pc.keyboard.pop(), ALT_EQUALS << 8);
    EXPECT_EQ(m.pc.keyboard.pop(), 0x3000 | 'b');
    EXPECT_FALSE(m.pc.keyboard.has_key());
}

}  // namespace
