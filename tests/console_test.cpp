// The ANSI console driver: sequences written to a small screen, and the
// screen, cursor and attribute each leaves.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/test_machine.h"

namespace {

struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> screen;  // rows, trailing blanks left off
    int row, col;                     // cursor afterwards
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name << ": " << ::testing::PrintToString(c.input) << " gives "
        << ::testing::PrintToString(c.screen) << ", cursor " << c.row << "," << c.col;
}

// A 10 x 4 screen keeps every expected picture readable.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() { m.pc.video.set_geometry(10, 4); }

    void write(const std::string& s) { m.pc.console.write(s.data(), s.size()); }

    std::vector<std::string> screen() const {
        std::vector<std::string> rows;
        for (int r = 0; r < m.pc.video.rows(); ++r) {
            std::string row = m.row(r);
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        return rows;
    }

    testpc::TestMachine m;
};

const Case cases[] = {
    {"plain text", "abc", {"abc", "", "", ""}, 0, 3},
    {"wraps at the right edge", "0123456789AB", {"0123456789", "AB", "", ""}, 1, 2},
    {"the last cell scrolls the whole screen", "top\x1b[4;10HX", {"", "", "         X", ""}, 3, 0},
    {"CR LF", "ab\r\ncd", {"ab", "cd", "", ""}, 1, 2},
    {"LF keeps the column and scrolls at the bottom", "a\nb\nc\nd\ne",
     {" b", "  c", "   d", "    e"}, 3, 5},
    {"BS moves back without erasing", "abc\b\bX", {"aXc", "", "", ""}, 0, 2},
    {"BS stops at the left edge", "\bX", {"X", "", "", ""}, 0, 1},
    {"TAB goes to the next multiple of eight", "a\tb", {"a       b", "", "", ""}, 0, 9},
    {"TAB stops at the last column", "\x1b[1;9H\t", {"", "", "", ""}, 0, 9},
    {"BEL shows nothing", "a\ab", {"ab", "", "", ""}, 0, 2},
    {"H positions, 1-based", "\x1b[3;4Hx", {"", "", "   x", ""}, 2, 4},
    {"f is the same as H", "\x1b[2;2fx", {"", " x", "", ""}, 1, 2},
    {"H alone homes", "abc\x1b[Hx", {"xbc", "", "", ""}, 0, 1},
    {"H beyond the screen stops at its edge", "\x1b[99;99H", {"", "", "", ""}, 3, 9},
    {"H with a missing row", "\x1b[;5H", {"", "", "", ""}, 0, 4},
    {"A up", "\x1b[4;5H\x1b[2A", {"", "", "", ""}, 1, 4},
    {"A stops at the top", "\x1b[2;5H\x1b[9A", {"", "", "", ""}, 0, 4},
    {"B down, 0 counts as 1", "\x1b[0B", {"", "", "", ""}, 1, 0},
    {"B stops at the bottom", "\x1b[9B", {"", "", "", ""}, 3, 0},
    {"C right", "\x1b[3C", {"", "", "", ""}, 0, 3},
    {"C stops at the right edge", "\x1b[20C", {"", "", "", ""}, 0, 9},
    {"D left", "\x1b[1;8H\x1b[D", {"", "", "", ""}, 0, 6},
    {"D stops at the left edge", "\x1b[1;3H\x1b[5D", {"", "", "", ""}, 0, 0},
    {"s and u save and restore", "\x1b[2;3H\x1b[sabc\x1b[4;1Hz\x1b[uX",
     {"", "  Xbc", "", "z"}, 1, 3},
    {"2J clears and homes", "abc\x1b[3;3Hxy\x1b[2J", {"", "", "", ""}, 0, 0},
    {"J clears to the end of the screen", "aaaaaaaaaabbbbbbbbbbcccc\x1b[2;4H\x1b[J",
     {"aaaaaaaaaa", "bbb", "", ""}, 1, 3},
    {"1J clears to the cursor", "aaaaaaaaaabbbbbbbbbbcc\x1b[2;4H\x1b[1J",
     {"", "    bbbbbb", "cc", ""}, 1, 3},
    {"K clears to the end of the row", "abcdef\x1b[1;3H\x1b[K", {"ab", "", "", ""}, 0, 2},
    {"1K clears to the cursor", "abcdef\x1b[1;3H\x1b[1K", {"   def", "", "", ""}, 0, 2},
    {"2K clears the row", "abcdef\x1b[1;3H\x1b[2K", {"", "", "", ""}, 0, 2},
    {"unknown final byte", "\x1b[3Jab\x1b[6n", {"ab", "", "", ""}, 0, 2},
    {"private modes are consumed", "\x1b[?25l\x1b[=7hab", {"ab", "", "", ""}, 0, 2},
    {"intermediate bytes are consumed", "\x1b[1 qab", {"ab", "", "", ""}, 0, 2},
    {"ESC then junk: the junk is text", "\x1bXab", {"Xab", "", "", ""}, 0, 3},
    {"ESC ESC [", "\x1b\x1b[2Cx", {"  x", "", "", ""}, 0, 3},
    {"a cut-off sequence gives way to the next", "\x1b[12\x1b[2;2Hq", {"", " q", "", ""}, 1, 2},
    {"CAN cancels", "\x1b[12\x18" "ab", {"ab", "", "", ""}, 0, 2},
    {"a high byte ends a sequence as text", "\x1b[1\xB0" "a", {"\xB0" "a", "", "", ""}, 0, 2},
    {"CR inside a sequence acts", "ab\x1b[\r3Cx", {"ab x", "", "", ""}, 0, 4},
    {"a runaway sequence is dropped",
     "\x1b[" + std::string(70, '1') + "ab", {"11111ab", "", "", ""}, 0, 7},
    {"other control bytes show their glyphs", std::string("a\x01\x7F", 3),
     {"a\x01\x7F", "", "", ""}, 0, 3},
};

class ConsoleSequences : public ConsoleTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ConsoleSequences, LeaveTheScreenAndCursor) {
    const Case& c = GetParam();
    write(c.input);
    EXPECT_EQ(screen(), c.screen);
    EXPECT_EQ(m.pc.video.cursor_row(), c.row);
    EXPECT_EQ(m.pc.video.cursor_col(), c.col);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleSequences, ::testing::ValuesIn(cases),
                         testcase::name<Case>);

struct Colour {
    const char* input;
    std::uint8_t attr;
};

const Colour colours[] = {
    {"", 0x07},
    {"\x1b[31m", 0x04},           // red
    {"\x1b[1;31m", 0x0C},         // bold red is light red
    {"\x1b[33;44m", 0x16},        // brown on blue
    {"\x1b[1;33;44m", 0x1E},      // yellow on blue
    {"\x1b[34m\x1b[46m", 0x31},   // blue on cyan, in two sequences
    {"\x1b[0;1;37m", 0x0F},       // the kit's bright white
    {"\x1b[1;32m\x1b[0;2;37m", 0x07},  // the kit's reset: 2 is normal intensity
    {"\x1b[1;35m\x1b[22m", 0x05},
    {"\x1b[1;31m\x1b[0m", 0x07},
    {"\x1b[1;31m\x1b[m", 0x07},   // no parameter is a reset
    {"\x1b[7m", 0x70},            // reverse
    {"\x1b[5;36m", 0x83},         // blink
    {"\x1b[32;41m\x1b[39;49m", 0x07},
    {"\x1b[31;99m", 0x04},        // an unknown code changes nothing
    {"\x1b[8;31;42m", 0x22},      // concealed: foreground as background
};

TEST_F(ConsoleTest, ColoursGiveTheAttributeOfTheNextCharacter) {
    for (const Colour& c : colours) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
        write(std::string("\x1b[0m\x1b[H") + c.input + "x");
        EXPECT_EQ(m.attr(0, 0), c.attr);
        EXPECT_EQ(m.pc.console.attr(), c.attr);
    }
}

TEST_F(ConsoleTest, ErasingAndScrollingUseTheCurrentAttribute) {
    write("\x1b[44m\x1b[2J");
    EXPECT_EQ(m.attr(0, 0), 0x17);
    EXPECT_EQ(m.attr(3, 9), 0x17);
    write("\x1b[42m\x1b[4;1H\n");
    EXPECT_EQ(m.attr(3, 0), 0x27);
    EXPECT_EQ(m.attr(2, 0), 0x17);
}

TEST_F(ConsoleTest, ASequenceSplitAcrossWritesStillActs) {
    // The window writer hands the console one byte at a time.
    for (char ch : std::string("\x1b[2;3Hx"))
        m.pc.console.put(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(m.row(1), "  x       ");
}

TEST_F(ConsoleTest, ACursorTheBiosPutOffTheScreenWritesInsideIt) {
    m.pc.video.set_cursor(200, 200);
    write("x");
    EXPECT_EQ(m.row(2), "         x");  // the last cell, then the screen scrolled
    EXPECT_EQ(m.pc.video.cursor_row(), 3);
    EXPECT_EQ(m.pc.video.cursor_col(), 0);
}

TEST_F(ConsoleTest, BelIsCounted) {
    write("\a\a");
    EXPECT_EQ(m.pc.console.bells(), 2u);
}

}  // namespace
