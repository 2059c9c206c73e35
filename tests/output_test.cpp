// Caller output: the bytes the caller and the local console get, the retry
// of refused characters, and where the tick runs.
#include "kit/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/supervise.h"
#include "pc/intr.h"
#include "tests/case_name.h"
#include "tests/kit_session.h"

namespace {

using kittest::Session;

// ---- Colours and the screen clear ----------------------------------------

struct ColourCase {
    const char* name;
    std::function<void()> op;
    bool on_line, ansi;
    std::string caller;  // what the caller gets
    std::string local;   // what the local console gets on standard output
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name << (c.on_line ? ": on line" : ": local") << (c.ansi ? " with ANSI" : "")
        << ", caller " << ::testing::PrintToString(c.caller) << ", console "
        << ::testing::PrintToString(c.local);
}

class ColourBytes : public Session, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourBytes, ReachTheCallerOnlyWithAnsiAndTheConsoleAlways) {
    const ColourCase& c = GetParam();
    if (c.on_line)
        go_on_line(c.ansi);
    else
        door.ansi = c.ansi;
    c.op();
    EXPECT_EQ(caller(), c.caller);
    EXPECT_EQ(m.host.out, c.local);
}

const std::string fg12 = "\x1b[1;31m\x1b[40m";
const std::string cls_ansi = "\x1b[0m\x1b[2J";

INSTANTIATE_TEST_SUITE_P(
    Output, ColourBytes,
    ::testing::Values(
        ColourCase{"FgAnsiCaller", [] { door_fg(12); }, true, true, fg12, fg12},
        ColourCase{"FgPlainCaller", [] { door_fg(12); }, true, false, "", fg12},
        ColourCase{"FgLocal", [] { door_fg(12); }, false, true, "", fg12},
        ColourCase{"FgAfterBg",
                   [] {
                       door_bg(1);
                       door_fg(2);
                   },
                   true, true, "\x1b[44m\x1b[0;32m\x1b[44m", "\x1b[44m\x1b[0;32m\x1b[44m"},
        ColourCase{"FgAfterBgPlain",
                   [] {
                       door_bg(4);
                       door_fg(15);
                   },
                   true, false, "", "\x1b[41m\x1b[1;37m\x1b[41m"},
        ColourCase{"BgAnsiCaller", [] { door_bg(7); }, true, true, "\x1b[47m", "\x1b[47m"},
        ColourCase{"BgPlainCaller", [] { door_bg(7); }, true, false, "", "\x1b[47m"},
        ColourCase{"BgLocal", [] { door_bg(3); }, false, false, "", "\x1b[46m"},
        ColourCase{"OutOfTablesShowNothing",
                   [] {
                       door_fg(16);
                       door_fg(-1);
                       door_bg(8);
                   },
                   true, true, "", ""},
        ColourCase{"ClsAnsiCaller", [] { door_cls(); }, true, true, cls_ansi, cls_ansi},
        ColourCase{"ClsPlainCaller", [] { door_cls(); }, true, false, "\x0c", cls_ansi},
        ColourCase{"ClsLocalAnsi", [] { door_cls(); }, false, true, "", cls_ansi},
        ColourCase{"ClsLocalPlain", [] { door_cls(); }, false, false, "", cls_ansi}),
    testcase::name<ColourCase>);

TEST_F(Session, TablesHoldEveryColourInPcOrder) {
    const char* fg[16] = {"30", "34", "32", "36", "31", "35", "33", "37"};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(fg_codes[c], std::string(c < 8 ? "\x1b[0;" : "\x1b[1;") + fg[c % 8] + "m");
    const char* bg[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(bg_codes[c], std::string("\x1b[") + bg[c] + "m");
}

TEST_F(Session, BgIsRememberedForTheNextForeground) {
    door_bg(6);
    EXPECT_STREQ(door.bg_code, "\x1b[43m");
}

// What was in the status rows goes, and the status line is back at once,
// though it was painted earlier in the same second: a sysop never sees a
// new screen without it.
TEST_F(Session, ClsBlanksTheStatusRowsAndPaintsThemAgainAtOnce) {
    std::snprintf(door.caller_name, sizeof door.caller_name, "Ann");
    std::snprintf(door.location, sizeof door.location, "Leeds");
    m.pc.video.put_cell(23, 60, 'S', 0x07);
    door.status_time = pc::time_now();
    door_cls();
    std::string first = "Ann of Leeds at 0";
    EXPECT_EQ(m.row(23).substr(0, 79), first + std::string(79 - first.size(), ' '));
    EXPECT_EQ(m.attr(23, 60), 0x70);
    EXPECT_EQ(m.row(24).substr(0, 21), "Security: 5  Time: 30");
}

// ---- Text -----------------------------------------------------------------

class Text : public kittest::SessionBothWays {};
INSTANTIATE_TEST_SUITE_P(Requests, Text, ::testing::Bool(), kittest::logged_or_direct);

TEST_P(Text, GoesToTheCallerAsItIsAndToTheWindow) {
    go_on_line(true);
    door_puts("Hello\r\n");
    door_putc('!');
    remote_puts("caller only");
    remote_putc('?');
    EXPECT_EQ(caller(), "Hello\r\n!caller only?");
    EXPECT_EQ(m.row(0).substr(0, 6), "Hello ");
    EXPECT_EQ(m.row(1).substr(0, 2), "! ");
    EXPECT_EQ(m.host.out, "");
}

TEST_F(Session, LocalSessionSendsNothingToTheDriver) {
    door_puts("a");
    door_putc('b');
    door_printf("%d", 3);
    remote_puts("c");
    remote_putc('d');
    door_fg(1);
    door_bg(1);
    door_cls();
    EXPECT_TRUE(m.requests(0x14).empty());
}

TEST_P(Text, NulByteGoesToTheCallerButNotTheWindow) {
    go_on_line(false);
    door_putc('\0');
    EXPECT_EQ(caller(), std::string(1, '\0'));
    EXPECT_EQ(m.pc.video.cursor_col(), 0);
    EXPECT_EQ(m.row(0), std::string(80, ' '));
}

TEST_F(Session, PrintfReturnsTheFormattedLength) {
    go_on_line(false);
    EXPECT_EQ(door_printf("%s=%d", "ab", 42), 5);
    EXPECT_EQ(caller(), "ab=42");
}

// The buffer holds 317 characters: a longer text is cut there, and the
// result still tells the length the whole text would have had.
TEST_F(Session, PrintfCutsALongTextAtItsBuffer) {
    go_on_line(false);
    std::string text(400, 'x');
    EXPECT_EQ(door_printf("%s", text.c_str()), 400);
    EXPECT_EQ(caller(), std::string(317, 'x'));
}

// ---- The retry loop -------------------------------------------------------

// A driver that refuses the first offers of every character.
class RefusingDriver : public pc::Device {
public:
    int refusals_each = 2;
    bool carrier = true;
    std::string taken;
    std::vector<std::uint8_t> functions;

    void interrupt(std::uint8_t, pc::Regs& r) override {
        functions.push_back(r.ah);
        switch (r.ah) {
        case 0x0B:
            if (refused_ < refusals_each) {
                ++refused_;
                r.ax = 0;
            } else {
                refused_ = 0;
                taken += static_cast<char>(r.al);
                r.ax = 1;
            }
            break;
        case 0x03:
            r.ax = carrier ? 0x6080 : 0x6000;
            break;
        default:
            r.ax = 0;
            break;
        }
    }

private:
    int refused_ = 0;
};

// The driver here takes over from the machine's own, whose port is already
// open: every character is still its request to the vector.
TEST_P(Text, RefusedCharactersAreOfferedAgainAfterACarrierCheck) {
    go_on_line(false);
    remote_puts("o");
    RefusingDriver driver;
    pc::set_vector(0x14, &driver);
    remote_puts("ab");
    EXPECT_EQ(caller(), "o");
    EXPECT_EQ(driver.taken, "ab");
    std::vector<std::uint8_t> expected = {0x0B, 0x03, 0x0B, 0x03, 0x0B,
                                          0x0B, 0x03, 0x0B, 0x03, 0x0B};
    EXPECT_EQ(driver.functions, expected);
}

TEST_P(Text, ARefusingDriverWithoutCarrierEndsTheDoor) {
    RefusingDriver driver;
    driver.refusals_each = 1'000'000;
    driver.carrier = false;
    pc::set_vector(0x14, &driver);
    door.baud = 2400;
    try {
        door_puts("x");
        FAIL() << "door_puts returned";
    } catch (const testpc::Exited& e) {
        EXPECT_EQ(e.code, 105);
    }
    EXPECT_EQ(driver.taken, "");
    EXPECT_EQ(door.baud, 0);
}

// ---- Where the tick runs --------------------------------------------------

// Counts clock readings: with the status line already painted this second
// and the deadline far, each tick reads the clock exactly once.
class CountingHost : public testpc::TestHost {
public:
    std::time_t time_now() override {
        ++reads;
        return TestHost::time_now();
    }
    int reads = 0;
};

struct TickCase {
    const char* name;
    std::function<void()> op;
    int local, plain, ansi;  // ticks in a local session, on line, on line with ANSI
};

void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name << ": " << c.local << " local, " << c.plain << " on line, " << c.ansi
        << " on line with ANSI";
}

class Ticks : public ::testing::TestWithParam<TickCase> {
protected:
    void SetUp() override {
        kittest::reset_kit();
        door.screen_cols = 80;
        door.screen_rows = 25;
        door.video_seg = 0xB800;
        std::snprintf(door.bg_code, sizeof door.bg_code, "\x1b[40m");
        door.time_end = pc::time_now() + 1800;
        door.time_now = door.status_time = pc::time_now();
        pc.fossil.attach(0, &line);
    }

    int ticks(bool on_line, bool ansi) {
        door.baud = on_line ? 2400 : 0;
        door.ansi = ansi;
        host.reads = 0;
        GetParam().op();
        return host.reads;
    }

    CountingHost host;
    pc::Machine pc{host};
    testpc::ScriptedLine line{host};
};

TEST_P(Ticks, RunWhereTheyBelong) {
    const TickCase& c = GetParam();
    EXPECT_EQ(ticks(false, true), c.local) << "local";
    EXPECT_EQ(ticks(true, false), c.plain) << "on line";
    EXPECT_EQ(ticks(true, true), c.ansi) << "on line with ANSI";
}

INSTANTIATE_TEST_SUITE_P(
    Output, Ticks,
    ::testing::Values(TickCase{"DoorPuts", [] { door_puts("text"); }, 0, 1, 1},
                      TickCase{"DoorPrintf", [] { door_printf("%d", 7); }, 0, 1, 1},
                      TickCase{"DoorPutc", [] { door_putc('x'); }, 1, 2, 2},
                      TickCase{"RemotePuts", [] { remote_puts("text"); }, 0, 1, 1},
                      TickCase{"RemotePutsEmpty", [] { remote_puts(""); }, 0, 1, 1},
                      TickCase{"RemotePutc", [] { remote_putc('x'); }, 0, 1, 1},
                      TickCase{"DoorFg", [] { door_fg(3); }, 0, 0, 1},
                      TickCase{"DoorBg", [] { door_bg(3); }, 0, 0, 1},
                      // The clear blanks the status line, which its tick
                      // paints again at once: a second reading.
                      TickCase{"DoorCls", [] { door_cls(); }, 2, 2, 2}),
    testcase::name<TickCase>);

}  // namespace
