// Time supervision on the virtual clock: the warning, its re-arming, expiry,
// the status line's repaint, the inactivity exit and the carrier-watching
// delay.
#include "kit/supervise.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kit/door.h"
#include "kit/keys.h"
#include "kit/output.h"
#include "tests/case_name.h"
#include "tests/kit_session.h"

namespace {

using kittest::Session;

std::string warning(const char* number) {
    return std::string("\r\nWARNING: ") + number + " mins left!\x1b[u";
}

const std::string farewell = "\r\nSorry. Your daily time allowance has expired for today\r\n";

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class Supervise : public Session {
protected:
    // Sets the deadline `left` seconds from now.
    void left(std::time_t seconds) { door.time_end = pc::time_now() + seconds; }
    void advance(int seconds) { m.host.advance_ms(seconds * 1000ull); }
    // The second status row, as painted.
    std::string status_row() { return m.row(24); }
};

struct WarningCase {
    const char* name;
    std::time_t left;
    const char* number;  // null: no warning
    bool expires;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name << ": " << c.left << " seconds left, warning "
        << (c.number ? c.number : "none") << (c.expires ? ", expires" : "");
}

class Warning : public Supervise, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(Warning, ComesWithFewerThan120SecondsLeft) {
    const WarningCase& c = GetParam();
    go_on_line(false);
    left(c.left);
    int code = 0;
    try {
        EXPECT_EQ(time_check(), pc::time_now());
    } catch (const testpc::Exited& e) {
        code = e.code;
    }
    std::string expected = c.number ? warning(c.number) : "";
    if (c.expires)
        expected += farewell;
    EXPECT_EQ(caller(), expected);
    EXPECT_EQ(code, c.expires ? 103 : 0);
    if (!c.expires) {  // the farewell's own tick finds 240 seconds left and re-arms
        EXPECT_EQ(door.time_warned, c.number ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Supervise, Warning,
                         ::testing::Values(WarningCase{"Left121", 121, nullptr, false},
                                           WarningCase{"Left120", 120, nullptr, false},
                                           WarningCase{"Left119", 119, "1", false},
                                           WarningCase{"Left60", 60, "1", false},
                                           WarningCase{"Left59", 59, "0", false},
                                           WarningCase{"Left0", 0, "0", false},
                                           WarningCase{"Past1", -1, "0", true},
                                           WarningCase{"Past60", -60, "-1", true}),
                         testcase::name<WarningCase>);

TEST_F(Supervise, WarningIsDrainedBeforeTheTickGoesOn) {
    go_on_line(false);
    left(100);
    m.log.clear();
    time_check();
    auto requests = m.requests(0x14);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.back().ax >> 8, 0x03);  // the drain's status reads
    EXPECT_EQ(caller(), warning("1"));
}

TEST_F(Supervise, WarningReachesTheLocalWindowInALocalSession) {
    left(90);
    time_check();
    EXPECT_NE(screen().find("WARNING: 1 mins left!"), std::string::npos);
    EXPECT_TRUE(m.requests(0x14).empty());
}

// The warning comes from the tick inside a formatted text's own output; the
// text must still reach the local window whole, and the warning only once.
TEST_F(Supervise, WarningInsideAFormattedTextLeavesTheTextWhole) {
    go_on_line(false);
    left(100);
    door_printf("Score: %d\r\n", 42);
    EXPECT_EQ(caller(), "Score: 42\r\n" + warning("1"));
    EXPECT_EQ(count(screen(), "Score: 42"), 1);
    EXPECT_EQ(count(screen(), "WARNING"), 1);
}

TEST_F(Supervise, WarningIsGivenOnceAndAgainAfterTheSysopAddsTime) {
    go_on_line(false);
    left(119);
    time_check();
    advance(1);
    time_check();
    EXPECT_EQ(count(caller(), "WARNING"), 1);

    door.time_end += 2;  // exactly 120 left: neither warns nor re-arms
    time_check();
    EXPECT_EQ(door.time_warned, 1);

    door.time_end += 1;  // 121 left: re-armed
    time_check();
    EXPECT_EQ(door.time_warned, 0);
    EXPECT_EQ(count(caller(), "WARNING"), 1);

    advance(2);  // 119 left again
    time_check();
    EXPECT_EQ(count(caller(), "WARNING"), 2);
}

TEST_F(Supervise, SessionEndsOneSecondAfterTheDeadlineNotAtIt) {
    go_on_line(false);
    left(0);
    door.time_warned = 1;
    time_check();
    EXPECT_EQ(caller(), "");
    advance(1);
    try {
        time_check();
        FAIL() << "time_check returned after the deadline";
    } catch (const testpc::Exited& e) {
        EXPECT_EQ(e.code, 103);
    }
    EXPECT_EQ(door.time_end, pc::time_now() + 240);
    EXPECT_EQ(caller(), farewell);
    EXPECT_NE(screen().find("Sorry. Your daily time allowance has expired for today"),
              std::string::npos);
}

// The farewell's own tick repaints the status line with the extended
// deadline: 4 minutes.
TEST_F(Supervise, FarewellShowsFourMinutesLeft) {
    go_on_line(false);
    left(-1);
    door.time_warned = 1;
    EXPECT_THROW(time_check(), testpc::Exited);
    EXPECT_NE(status_row().find("Time: 4     mins"), std::string::npos) << status_row();
}

TEST_F(Supervise, StatusLineIsRepaintedOnceAClockSecond) {
    time_check();
    EXPECT_NE(status_row().find("Security: 5  Time: 30"), std::string::npos) << status_row();
    door.security = 77;
    time_check();
    EXPECT_EQ(status_row().find("Security: 77"), std::string::npos) << status_row();
    advance(1);
    time_check();
    EXPECT_NE(status_row().find("Security: 77  Time: 29"), std::string::npos) << status_row();
    EXPECT_EQ(door.status_time, pc::time_now());
}

TEST_F(Supervise, KeyboardTimeoutTellsBothSidesAndEndsWith102) {
    go_on_line(false);
    try {
        kbd_timeout_exit();
    } catch (const testpc::Exited& e) {
        EXPECT_EQ(e.code, 102);
    }
    EXPECT_EQ(caller(), "\r\nKeyboard timeout. Returning to BBS\r\n");
    EXPECT_NE(screen().find("Keyboard timeout. Returning to BBS"), std::string::npos);
}

// Both farewells reach the caller whole before the door exits: after the
// text, the output is drained (status reads until it is empty).
TEST_F(Supervise, FarewellsAreDrainedBeforeTheExit) {
    go_on_line(false);
    const struct {
        const char* name;
        void (*farewell)();
        int code;
    } exits[] = {{"keyboard timeout", kbd_timeout_exit, 102}, {"time up", time_up_exit, 103}};
    for (const auto& e : exits) {
        SCOPED_TRACE(e.name);
        m.log.clear();
        EXPECT_EQ(testpc::exit_code(e.farewell), e.code);
        auto requests = m.requests(0x14);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().ax >> 8, 0x03);
    }
}

TEST_F(Supervise, DelayOfZeroReturnsAtOnceWithoutACarrierCheck) {
    go_on_line(false);
    m.log.clear();
    door_delay(0);
    EXPECT_TRUE(m.requests(0x14).empty());
    EXPECT_EQ(m.host.ms, 0u);
}

// The clock counts whole seconds: a wait of 2 started late in a second
// ends when the second after next begins.
TEST_F(Supervise, DelayEndsWhenTheClockHasMovedOnBySeconds) {
    go_on_line(false);
    m.host.ms = 900;
    m.log.clear();
    door_delay(2);
    EXPECT_EQ(m.host.ms, 2000u);
    EXPECT_FALSE(m.requests(0x14).empty());  // carrier was watched
    EXPECT_EQ(caller(), "");                 // and nothing ticked
}

// Input that arrives during a delay waits to be read; the delay neither
// spins on it (a carrier check once a second) nor gives up time slices.
struct DelayInputCase {
    const char* name;
    bool caller_byte;
    bool sysop_key;
};

void PrintTo(const DelayInputCase& c, std::ostream* os) {
    *os << c.name << ":" << (c.caller_byte ? " a caller's byte" : "") << (c.sysop_key ? " a sysop's key" : "")
        << " waiting";
}

class DelayWithInput : public Supervise, public ::testing::WithParamInterface<DelayInputCase> {};

TEST_P(DelayWithInput, SleepsToEachSecondAndLeavesTheInput) {
    go_on_line(false);
    if (GetParam().caller_byte)
        line.send("x", 0);
    if (GetParam().sysop_key)
        m.host.key('a');
    m.host.ms = 300;
    m.log.clear();
    door_delay(3);
    EXPECT_EQ(m.host.ms, 3000u);
    EXPECT_LE(m.requests(0x14).size(), 4u);  // one status request a second
    EXPECT_TRUE(m.requests(0x28).empty());
    EXPECT_EQ(door_getkey(), GetParam().sysop_key ? 'a' : 'x');
}

INSTANTIATE_TEST_SUITE_P(Supervise, DelayWithInput,
                         ::testing::Values(DelayInputCase{"CallerByte", true, false},
                                           DelayInputCase{"SysopKey", false, true},
                                           DelayInputCase{"Both", true, true}),
                         testcase::name<DelayInputCase>);

TEST_F(Supervise, DelayInALocalSessionOnlyWatchesTheClock) {
    door_delay(3);
    EXPECT_EQ(m.host.ms, 3000u);
    EXPECT_TRUE(m.requests(0x14).empty());
}

// Carrier lost during a delay ends the door with 105 soon after: a
// socket's hang-up wakes the delay's sleep, and a serial line's DCD, which
// wakes nothing, is found by the check each second.
struct DelayHangupCase {
    const char* name;
    bool carrier_wakes_waits;
    std::uint64_t ended_before_ms;  // the carrier drops at 1500
};

void PrintTo(const DelayHangupCase& c, std::ostream* os) {
    *os << c.name << ": ends before " << c.ended_before_ms << " ms";
}

class DelayHangup : public Supervise, public ::testing::WithParamInterface<DelayHangupCase> {};

TEST_P(DelayHangup, EndsTheDoorWith105) {
    line.carrier_wakes_waits = GetParam().carrier_wakes_waits;
    go_on_line(false);
    line.drop_carrier(1500);
    EXPECT_EQ(testpc::exit_code([] { door_delay(10); }), 105) << "door_delay returned without carrier";
    EXPECT_LT(m.host.ms, GetParam().ended_before_ms);
}

INSTANTIATE_TEST_SUITE_P(Supervise, DelayHangup,
                         ::testing::Values(DelayHangupCase{"SocketHangup", true, 5000},
                                           // the check at 2000 and the grace second
                                           DelayHangupCase{"SerialDcdDrop", false, 3001}),
                         testcase::name<DelayHangupCase>);

// A caller's key that comes while the door sleeps out a delay is there for
// the door's next look: the delay's waits watch the line only for a hang-up,
// so running out their time says nothing of the line's bytes.
TEST_F(Supervise, AKeyThatComesDuringADelayIsThereForTheNextLook) {
    line.watched = true;
    go_on_line(false);
    line.send("x", 1500);
    door_delay(3);
    EXPECT_EQ(door_keypressed(), 1);
    EXPECT_EQ(door_getkey(), 'x');
}

}  // namespace
