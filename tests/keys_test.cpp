// Key input: both sides, the caller's sequences, the sysop's hot keys, the
// inactivity limits and the pause for Enter.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "kit/door.h"
#include "kit/keys.h"
#include "kit/local/window.h"
#include "kit/output.h"
#include "pc/crt.h"
#include "tests/byte_string.h"
#include "tests/case_name.h"
#include "tests/kit_session.h"
#include "tests/test_machine.h"

namespace {

using testpc::exit_code;

class KeysTest : public ::testing::Test {
protected:
    KeysTest() {
        kittest::start_session(3600);
    }
    ~KeysTest() override { m.pc.fossil.attach(0, nullptr); }

    void go_online() {
        door.baud = 2400;
        m.pc.fossil.attach(0, &line);
    }

    // The keys door_getkey returns before the key z.
    std::string keys_before_z() {
        std::string got;
        for (int i = 0; i < 8; ++i) {
            std::uint8_t k = door_getkey();
            if (k == 'z')
                return got;
            got += static_cast<char>(k);
        }
        return got + "<no z>";
    }

    // The idle requests (INT 28h) and the looks for a local key (INT 16h
    // function 01h), in the order they were made: "I" and "K".
    std::string idles_and_looks() const {
        std::string order;
        for (const testpc::Request& r : m.log) {
            if (r.vector == 0x28)
                order += 'I';
            else if (r.vector == 0x16 && (r.ax >> 8) == 0x01)
                order += 'K';
        }
        return order;
    }

    // The requests of one FOSSIL function.
    int fossil_requests(std::uint8_t function) const {
        int n = 0;
        for (const testpc::Request& r : m.requests(0x14))
            n += (r.ax >> 8) == function;
        return n;
    }

    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
};

using testbytes::bytes;

// A caller's bytes, all arriving together, and the keys they give.
struct SequenceCase {
    const char* name;
    std::string sent;
    std::string keys;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name << ": " << ::testing::PrintToString(c.sent) << " gives "
        << ::testing::PrintToString(c.keys);
}

class CallerSequenceTest : public KeysTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(CallerSequenceTest, DecodesOrDrops) {
    go_online();
    line.send(GetParam().sent + "z");
    EXPECT_EQ(keys_before_z(), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CallerSequenceTest,
    ::testing::Values(
        SequenceCase{"Up", "\x1b[A", bytes({0xC8})},
        SequenceCase{"Down", "\x1b[B", bytes({0xD0})},
        SequenceCase{"Right", "\x1b[C", bytes({0xCD})},
        SequenceCase{"Left", "\x1b[D", bytes({0xCB})},
        SequenceCase{"UpWithOne", "\x1b[1A", bytes({0xC8})},
        SequenceCase{"DownWithOne", "\x1b[1B", bytes({0xD0})},
        SequenceCase{"RightWithOne", "\x1b[1C", bytes({0xCD})},
        SequenceCase{"LeftWithOne", "\x1b[1D", bytes({0xCB})},
        SequenceCase{"EraseLineIsDelete", "\x1b[K", bytes({0xD3})},
        SequenceCase{"EraseLineWithOneDropped", "\x1b[1K", ""},
        SequenceCase{"EscapeAndLetterDropped", "\x1bx", ""},
        SequenceCase{"UnknownFinalDropsItsThreeBytes", "\x1b[5A", "A"},
        SequenceCase{"NulAndScanCode", bytes({0x00, 0x48}), bytes({0xC8})},
        SequenceCase{"NulAndAltHIsNoHangUp", bytes({0x00, 0x23}), bytes({0xA3})},
        SequenceCase{"PlainKeysPassThrough", "ab", "ab"}),
    testcase::name<SequenceCase>);

// The next byte of a sequence is waited for until the BIOS tick count moves
// on, and no longer; tick 0 of the virtual clock ends at 55 ms.
TEST_F(KeysTest, SequenceBytesWithinOneTickAreJoined) {
    go_online();
    line.send("\x1b", 0);
    line.send("[", 20);
    line.send("A", 40);
    EXPECT_EQ(door_getkey(), 0xC8);
}

TEST_F(KeysTest, SequenceCutOffByTheTickWaitIsDropped) {
    go_online();
    line.send("\x1b", 0);
    line.send("[A", 70);
    EXPECT_EQ(door_getkey(), '[');
    EXPECT_EQ(door_getkey(), 'A');
}

TEST_F(KeysTest, TickWaitEndsAtTheNextTickNotAfterAFixedTime) {
    go_online();
    line.send("\x1b", 50);
    line.send("[A", 60);  // 10 ms later, but the tick has moved on
    EXPECT_EQ(door_getkey(), '[');
    EXPECT_EQ(door_getkey(), 'A');
}

TEST_F(KeysTest, LoneEscapeIsSwallowedAndTheDeadlineKept) {
    go_online();
    door.kbd_timeout_min = 1;
    line.send("\x1b", 0);
    line.send("z", 59'000);
    EXPECT_EQ(door_getkey(), 'z');
    line.send("\x1b", 60'000);
    line.send("z", 125'000);
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_KBD_TIMEOUT);
    EXPECT_EQ(m.host.ms, 119'000u);
}

// The wait for the rest of a sequence sleeps until a byte or the tick; it
// does not poll the driver through the tick.
TEST_F(KeysTest, LoneEscapeWaitsForItsTickWithoutPolling) {
    go_online();
    line.send("\x1b", 0);
    line.send("z", 500);
    m.log.clear();
    EXPECT_EQ(door_getkey(), 'z');
    EXPECT_LE(fossil_requests(0x03), 10);
}

// A door that looks for a key between pieces of its own work (5 ms each,
// nothing written) is not held up by the time slices it gives away.
TEST_F(KeysTest, KeypressedDoesNotStallAWorkingDoor) {
    go_online();
    for (int i = 0; i < 20; ++i) {
        m.host.advance_ms(5);
        EXPECT_EQ(door_keypressed(), 0);
    }
    EXPECT_EQ(m.host.ms, 100u);
}

// A door that shows or sends a line between its key checks is working,
// whichever side the line goes to: none of its checks sleeps.
struct OutputBetweenChecksCase {
    const char* name;
    bool on_line;
    void (*output)();
};

void PrintTo(const OutputBetweenChecksCase& c, std::ostream* os) { *os << c.name; }

class OutputBetweenChecks : public KeysTest, public ::testing::WithParamInterface<OutputBetweenChecksCase> {};

TEST_P(OutputBetweenChecks, KeepsTheChecksFromSleeping) {
    if (GetParam().on_line)
        go_online();
    for (int i = 0; i < 20; ++i) {
        GetParam().output();
        EXPECT_EQ(door_keypressed(), 0);
    }
    EXPECT_LT(m.host.ms, 1000u);  // a sleeping check costs up to a second
}

INSTANTIATE_TEST_SUITE_P(
    KeysTest, OutputBetweenChecks,
    ::testing::Values(OutputBetweenChecksCase{"ToTheCallerOnly", true, [] { remote_puts("a line\r\n"); }},
                      OutputBetweenChecksCase{"ToBothSides", true, [] { door_puts("a line\r\n"); }},
                      OutputBetweenChecksCase{"OnTheLocalScreen", false, [] { door_puts("a line\r\n"); }}),
    testcase::name<OutputBetweenChecksCase>);

TEST_F(KeysTest, NulWithNothingAfterItIsDropped) {
    go_online();
    line.send(bytes({0x00}), 0);
    line.send("z", 500);
    EXPECT_EQ(keys_before_z(), "");
}

TEST_F(KeysTest, LocalKeyIsTakenBeforeTheCallersByte) {
    go_online();
    line.send("r");
    m.host.key('l');
    EXPECT_EQ(door_getkey(), 'l');
    EXPECT_EQ(door_getkey(), 'r');
}

TEST_F(KeysTest, LocalExtendedKeyIsIgnoredButReportedWaiting) {
    m.host.ext_key(0x48);
    EXPECT_EQ(door_keypressed(), 1);
    m.host.key_at(2000, 0x1E, 'a');
    EXPECT_EQ(door_getkey(), 'a');
    EXPECT_EQ(door_keypressed(), 0);
}

// Each pass of a key wait gives up a time slice before it looks for a key;
// with a key already waiting, the one pass does both once.
TEST_F(KeysTest, KeyWaitsGiveUpATimeSliceBeforeTheyLook) {
    m.host.key('a');
    EXPECT_EQ(door_keypressed(), 1);
    EXPECT_EQ(idles_and_looks(), "IK");
    m.log.clear();
    EXPECT_EQ(door_getkey(), 'a');
    EXPECT_EQ(idles_and_looks(), "IK");
}

// A door that only polls door_keypressed is still supervised: the call ticks.
TEST_F(KeysTest, KeypressedTicks) {
    door.time_end = pc::time_now() - 1;
    door.time_warned = 1;
    EXPECT_EQ(exit_code([] { door_keypressed(); }), EXIT_TIME_UP);
}

// The sysop's CP437 alpha (E0h) is a character, not the prefix of a key.
TEST_F(KeysTest, LocalCharacterE0IsAKeyOfItsOwn) {
    m.host.key_at(0, 0, 0xE0);
    m.host.key('b');
    EXPECT_EQ(door_getkey(), 0xE0);
    EXPECT_EQ(door_getkey(), 'b');
}

TEST_F(KeysTest, KeypressedSeesTheCallersByteWithoutTakingIt) {
    go_online();
    EXPECT_EQ(door_keypressed(), 0);
    line.send("q");
    EXPECT_EQ(door_keypressed(), 1);
    EXPECT_EQ(door_getkey(), 'q');
}

TEST_F(KeysTest, AltXClearsBothScreensAndEndsWith100) {
    door_puts("hello");
    ASSERT_EQ(m.row(0).substr(0, 5), "hello");
    m.host.ext_key(0x2D);
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_SYSOP_END);
    EXPECT_NE(m.host.out.find("\x1b[0m\x1b[2J"), std::string::npos);
    EXPECT_EQ(m.row(0), std::string(80, ' '));
}

TEST_F(KeysTest, AltXOnLineClearsTheCallersScreenToo) {
    go_online();
    m.host.ext_key(0x2D);
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_SYSOP_END);
    EXPECT_EQ(fossil_requests(0x0B), 1);  // the form feed of a caller without ANSI
}

TEST_F(KeysTest, AltHInALocalSessionEndsWith105WithoutTheDriver) {
    m.host.ext_key(0x23);
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_LOST_CARRIER);
    EXPECT_TRUE(m.requests(0x14).empty());
}

TEST_F(KeysTest, AltHOnLineLowersDtrAndEndsWith105) {
    go_online();
    m.host.ext_key(0x23);
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_LOST_CARRIER);
    bool dtr_lowered = false;
    for (const testpc::Request& r : m.requests(0x14))
        dtr_lowered |= r.ax == 0x0600;
    EXPECT_TRUE(dtr_lowered);
    EXPECT_EQ(door.baud, 2400);
}

TEST_F(KeysTest, AltMinusTakesAMinuteAway) {
    std::time_t now = pc::time_now();
    door.time_end = now + 90;
    m.host.ext_key(0x82);
    m.host.key('a');
    EXPECT_EQ(door_getkey(), 'a');
    EXPECT_EQ(door.time_end, now + 30);
}

TEST_F(KeysTest, AltMinusNeverPutsTheDeadlineBeforeThePresent) {
    std::time_t now = pc::time_now();
    door.time_end = now + 59;
    m.host.ext_key(0x82);
    m.host.key('a');
    EXPECT_EQ(door_getkey(), 'a');
    EXPECT_EQ(door.time_end, now);
    // The time-up exit follows as soon as the clock passes the deadline.
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_TIME_UP);
    EXPECT_EQ(pc::time_now(), now + 1);
}

TEST_F(KeysTest, AltEqualsAddsAMinute) {
    std::time_t end = door.time_end;
    m.host.ext_key(0x83);
    m.host.ext_key(0x83);
    m.host.key('a');
    EXPECT_EQ(door_getkey(), 'a');
    EXPECT_EQ(door.time_end, end + 120);
}

TEST_F(KeysTest, OtherScanCodesDoNothing) {
    std::time_t end = door.time_end;
    EXPECT_EQ(sysop_key(0x3B), 0);
    EXPECT_EQ(door.time_end, end);
}

TEST_F(KeysTest, NoInactivityAllowedEndsBeforeAnyKeyIsLookedAt) {
    door.kbd_timeout_min = 0;
    m.host.key('a');
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_KBD_TIMEOUT);
    EXPECT_TRUE(m.requests(0x16).empty());
    EXPECT_NE((m.row(0) + m.row(1)).find("Keyboard timeout. Returning to BBS"), std::string::npos);
}

TEST_F(KeysTest, IgnoredKeysDoNotMoveTheDeadline) {
    go_online();
    door.kbd_timeout_min = 1;
    for (std::uint64_t at = 10'000; at <= 50'000; at += 10'000)
        m.host.key_at(at, 0x48, 0);  // a local cursor key
    line.send("\x1bx", 55'000);        // a sequence that is dropped
    m.host.key_at(61'000, 0x1E, 'a');
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_KBD_TIMEOUT);
    EXPECT_EQ(m.host.ms, 60'000u);
}

TEST_F(KeysTest, NobodyTypingForTwoMinutesEndsAFreshSession) {
    EXPECT_EQ(exit_code([] { door_getkey(); }), EXIT_KBD_TIMEOUT);
    EXPECT_EQ(m.host.ms, 120'000u);
}

TEST_F(KeysTest, EachGetkeyCallCountsFromItsOwnStart) {
    door.kbd_timeout_min = 1;
    m.host.key_at(50'000, 0x1E, 'a');
    m.host.key_at(100'000, 0x30, 'b');
    EXPECT_EQ(door_getkey(), 'a');
    EXPECT_EQ(door_getkey(), 'b');
}

TEST_F(KeysTest, PauseWaitsForEnterAndErasesItsPrompt) {
    go_online();
    line.send("x\r");
    door_pause();
    std::string sent;
    for (const testpc::Request& r : m.requests(0x14))
        if ((r.ax >> 8) == 0x0B)
            sent += static_cast<char>(r.ax & 0xFF);
    std::string erase;
    for (int i = 0; i < 23; ++i)
        erase += "\b \b";
    EXPECT_EQ(sent, "\r\nPress Enter to continue" + erase);
}

TEST_F(KeysTest, PauseCountsItsLimitFromItsStartWhileOtherKeysArrive) {
    door.kbd_timeout_min = 1;
    door.last_key_time = pc::time_now() - 3600;  // an old key does not count
    for (std::uint64_t at = 20'000; at <= 100'000; at += 20'000)
        m.host.key_at(at, 0x2D, 'x');
    EXPECT_EQ(exit_code([] { door_pause(); }), EXIT_KBD_TIMEOUT);
    EXPECT_EQ(m.host.ms, 60'000u);
}

}  // namespace
