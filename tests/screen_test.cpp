// The local screen: size and mode, raw mode, the cursor, the three
// positioned-write methods and the status line, on a screen read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/door.h"
#include "kit/local/screen.h"
#include "tests/test_machine.h"

namespace {

class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() { door = DoorSession(); }
    ~ScreenTest() override { door = DoorSession(); }

    // The screen as start-up leaves it: size known, video memory found.
    void set_up_screen(int cols, int rows) {
        m.pc.video.set_geometry(cols, rows);
        door.screen_cols = static_cast<std::int16_t>(cols);
        door.screen_rows = static_cast<std::int16_t>(rows);
        door.video_seg = m.pc.video.segment();
        door.video_off = 0;
        door.local_method = 0;
    }
    void fill(char ch, std::uint8_t attr) {
        for (int r = 0; r < m.pc.video.rows(); ++r)
            for (int c = 0; c < m.pc.video.cols(); ++c)
                m.pc.video.put_cell(r, c, static_cast<std::uint8_t>(ch), attr);
    }
    void expect_cursor(int row, int col) {
        EXPECT_EQ(m.pc.video.cursor_row(), row);
        EXPECT_EQ(m.pc.video.cursor_col(), col);
    }

    testpc::TestMachine m;
};

TEST_F(ScreenTest, VideoModeIsTheBiosMode) {
    EXPECT_EQ(video_mode(), 3);
    m.pc.video.set_mode(7);
    EXPECT_EQ(video_mode(), 7);
}

struct Size {
    int cols, rows;
    bool char_gen;
    int want_cols, want_rows;
};

TEST_F(ScreenTest, VideoSetupAsksTheBiosForTheSize) {
    const Size sizes[] = {
        {80, 25, true, 80, 25},   {80, 43, true, 80, 43},  {80, 50, true, 80, 50},
        {132, 43, true, 132, 43}, {80, 50, false, 80, 25},  // no service: 25 rows
        {132, 25, false, 132, 25},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.cols << "x" << s.rows << " " << s.char_gen);
        door = DoorSession();
        m.pc.video.set_geometry(s.cols, s.rows);
        m.pc.video.set_char_gen(s.char_gen);
        m.log.clear();
        video_setup();
        EXPECT_EQ(door.screen_cols, s.want_cols);
        EXPECT_EQ(door.screen_rows, s.want_rows);
        auto asked = m.requests(0x10);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].ax >> 8, 0x0F);
        EXPECT_EQ(asked[1].ax, 0x1130);
        EXPECT_EQ(asked[1].dx, 0);
    }
}

TEST_F(ScreenTest, VideoSetupKeepsASizeTheDoorSet) {
    m.pc.video.set_geometry(80, 50);
    door.screen_rows = 43;
    video_setup();
    EXPECT_EQ(door.screen_cols, 80);
    EXPECT_EQ(door.screen_rows, 43);
    EXPECT_EQ(m.requests(0x10).size(), 1u);  // no need to ask for the rows

    door.screen_cols = 40;
    video_setup();
    EXPECT_EQ(door.screen_cols, 40);
}

TEST_F(ScreenTest, RawModeAndBack) {
    ASSERT_EQ(m.pc.dos.device_info(), pc::Dos::console_info);
    console_raw();
    EXPECT_TRUE(m.pc.dos.raw());
    EXPECT_FALSE(m.pc.dos.break_checking());
    auto dos = m.requests(0x21);
    ASSERT_EQ(dos.size(), 3u);
    EXPECT_EQ(dos[0].ax, 0x3301);
    EXPECT_EQ(dos[0].dx & 0xFF, 0);
    EXPECT_EQ(dos[1].ax, 0x4400);
    EXPECT_EQ(dos[1].bx, 1);
    EXPECT_EQ(dos[2].ax, 0x4401);
    EXPECT_EQ(dos[2].bx, 1);
    EXPECT_EQ(dos[2].dx, 0x00F3);  // high byte cleared, raw bit set

    m.log.clear();
    console_restore();
    EXPECT_FALSE(m.pc.dos.raw());
    EXPECT_EQ(m.pc.dos.device_info(), pc::Dos::console_info);
    EXPECT_FALSE(m.pc.dos.break_checking());  // stays off
    dos = m.requests(0x21);
    ASSERT_EQ(dos.size(), 2u);
    EXPECT_EQ(dos[1].ax, 0x4401);
    EXPECT_EQ(dos[1].dx, 0x00D3);
}

TEST_F(ScreenTest, CursorCountsFromOneAndRoundTrips) {
    cursor_set(5, 10);
    expect_cursor(4, 9);
    auto set = m.requests(0x10).back();
    EXPECT_EQ(set.ax >> 8, 0x02);
    EXPECT_EQ(set.bx >> 8, 0);
    EXPECT_EQ(set.dx, 0x0409);

    std::int16_t col = 0, row = 0;
    cursor_get(&col, &row);
    EXPECT_EQ(col, 10);
    EXPECT_EQ(row, 5);
    cursor_set(row, col);
    expect_cursor(4, 9);
}

// "abc" from column 79 of row 24 on an 80 x 25 screen: the third character
// lands in column 1 of row 25 whichever way it goes.
TEST_F(ScreenTest, ThreeMethodsOfPositionedWrites) {
    for (std::uint16_t method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        set_up_screen(80, 25);
        door.local_method = method;
        door.status_attr = 0x1F;
        m.pc.video.set_cursor(3, 4);
        m.host.out.clear();
        m.log.clear();

        EXPECT_EQ(local_puts_at(79, 24, "abc"), 3);
        EXPECT_EQ(m.pc.video.char_at(23, 78), 'a');
        EXPECT_EQ(m.pc.video.char_at(23, 79), 'b');
        EXPECT_EQ(m.pc.video.char_at(24, 0), 'c');
        expect_cursor(3, 4);
        const std::uint8_t attr = method == 2 ? 0x07 : 0x1F;  // the console's own
        EXPECT_EQ(m.attr(23, 78), attr);
        EXPECT_EQ(m.attr(24, 0), attr);
        EXPECT_EQ(m.host.out, method == 2 ? "abc" : "");
        EXPECT_EQ(m.requests(0x10).size(), method == 0 ? 0u : method == 1 ? 8u : 3u);
    }
}

TEST_F(ScreenTest, BiosMethodWritesOneCellAtATime) {
    set_up_screen(80, 25);
    door.local_method = 1;
    door.status_attr = 0x70;
    local_puts_at(10, 2, "Hi");
    auto bios = m.requests(0x10);
    ASSERT_EQ(bios.size(), 6u);  // get, (set, write) twice, set
    EXPECT_EQ(bios[1].dx, 0x0109);
    EXPECT_EQ(bios[2].ax, 0x0900 | 'H');
    EXPECT_EQ(bios[2].bx, 0x0070);
    EXPECT_EQ(bios[2].cx, 1);
    EXPECT_EQ(bios[3].dx, 0x010A);
    EXPECT_EQ(bios[4].ax, 0x0900 | 'i');
}

// Cells past the screen's last, or before its first, are not written.
TEST_F(ScreenTest, WritesPastTheScreenAreClipped) {
    for (std::uint16_t method : {0, 1}) {
        SCOPED_TRACE(method);
        set_up_screen(80, 25);
        fill('.', 0x07);
        door.local_method = method;
        EXPECT_EQ(local_puts_at(79, 25, "abcdef"), 2);
        EXPECT_EQ(m.row(24).substr(76), "..ab");
        EXPECT_EQ(local_puts_at(1, 26, "xyz"), 0);
        EXPECT_EQ(local_puts_at(1, 200, "xyz"), 0);
        EXPECT_EQ(local_puts_at(0, 1, "xyz"), 2);  // column 0 lies before the screen
        EXPECT_EQ(m.row(0).substr(0, 3), "yz.");
    }
}

TEST_F(ScreenTest, DirectWritesStayInVideoMemory) {
    set_up_screen(80, 25);
    door.screen_rows = 50;  // larger than the screen the machine has
    EXPECT_EQ(local_puts_at(80, 25, "abc"), 1);
    EXPECT_EQ(local_puts_at(1, 40, "abc"), 0);
    door.video_seg = 0xB000;  // not where a colour screen lives
    EXPECT_EQ(local_puts_at(1, 1, "abc"), 0);
    EXPECT_EQ(m.row(0)[0], ' ');
}

TEST_F(ScreenTest, PrintfFormatsIntoItsBufferAndNoFurther) {
    set_up_screen(132, 50);
    fill('.', 0x07);
    EXPECT_EQ(local_printf_at(1, 1, "%s=%d", "n", 42), 4);
    EXPECT_EQ(m.row(0).substr(0, 5), "n=42.");
    EXPECT_EQ(local_printf_at(1, 2, "%400s", "x"), 317);  // 318 bytes with the terminator
    EXPECT_EQ(m.pc.video.char_at(3, 52), ' ');
    EXPECT_EQ(m.pc.video.char_at(3, 53), '.');
}

struct StatusCase {
    int cols, rows;
    int ansi_col;   // 0-based first column of "(ANSI)"
    int name_col;   // 0-based first column of the name
};

// Every column the layout fixes, on 80 x 25 and 132 x 43.
TEST_F(ScreenTest, StatusLineColumns) {
    for (const StatusCase& s : {StatusCase{80, 25, 36, 66}, StatusCase{132, 43, 62, 118}}) {
        SCOPED_TRACE(s.cols);
        set_up_screen(s.cols, s.rows);
        fill('#', 0x4F);
        std::strcpy(door.caller_name, "John Smith");
        std::strcpy(door.location, "Springfield");
        std::strcpy(door.program_name, "TESTDOOR.EXE");  // twelve characters
        door.baud = 38400;
        door.security = 10;
        door.ansi = 1;
        door.time_end = 1000 + 45 * 60;
        m.pc.video.set_cursor(5, 6);

        status_draw(1000);
        const std::string first = m.row(s.rows - 2), second = m.row(s.rows - 1);
        const std::string want_first = "John Smith of Springfield at 38400";
        EXPECT_EQ(first.substr(0, want_first.size() + 1), want_first + "#");
        const std::string want_second = "Security: 10  Time: 45    mins";
        EXPECT_EQ(second.substr(0, want_second.size() + 1), want_second + "#");
        EXPECT_EQ(second.substr(s.ansi_col, 6), "(ANSI)");
        EXPECT_EQ(second[s.ansi_col - 1], '#');
        EXPECT_EQ(second.substr(s.name_col), "TESTDOOR.EXE #");  // the last column untouched
        EXPECT_EQ(m.attr(s.rows - 1, s.cols - 1), 0x4F);
        EXPECT_EQ(m.attr(s.rows - 1, s.cols - 2), 0x70);
        EXPECT_EQ(m.attr(s.rows - 2, 0), 0x70);
        EXPECT_EQ(door.status_attr, 0x70);
        expect_cursor(5, 6);
    }
}

// A rate past 16 bits is shown whole, never as its low bits (49664).
TEST_F(ScreenTest, StatusLineShowsTheWholeRate) {
    set_up_screen(80, 25);
    std::strcpy(door.caller_name, "Ann");
    std::strcpy(door.location, "Leeds");
    door.baud = 115200;
    status_draw(0);
    EXPECT_EQ(m.row(23).substr(0, 22), "Ann of Leeds at 115200");
}

TEST_F(ScreenTest, StatusLineWithoutAnsiLeavesItsPlace) {
    set_up_screen(80, 25);
    fill('#', 0x07);
    status_draw(0);
    EXPECT_EQ(m.row(24).substr(36, 6), "######");
}

TEST_F(ScreenTest, MinutesLeftTruncateTowardsZero) {
    const struct {
        long seconds_left;
        const char* shown;
    } cases[] = {
        {45 * 60, "Time: 45    mins"}, {59, "Time: 0     mins"},   {-61, "Time: -1    mins"},
        {-59, "Time: 0     mins"},     {-3600, "Time: -60   mins"}, {99999 * 60, "Time: 99999 mins"},
        {999999L * 60, "Time: 999999 mins"},
    };
    set_up_screen(80, 25);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        fill(' ', 0x07);
        door.time_end = 5000 + c.seconds_left;
        status_draw(5000);
        EXPECT_EQ(m.row(24).substr(13, std::strlen(c.shown)), c.shown);
    }
}

// In the direct method a first row longer than the screen runs on into the
// second, whose painting then writes over its beginning.
TEST_F(ScreenTest, FirstStatusRowLongerThanTheScreen) {
    set_up_screen(80, 25);
    const std::string name(59, 'N'), place(59, 'P');
    std::strcpy(door.caller_name, name.c_str());
    std::strcpy(door.location, place.c_str());
    door.baud = 65535;
    status_draw(0);
    const std::string line = name + " of " + place + " at 65535";  // 131 characters
    EXPECT_EQ(m.row(23), line.substr(0, 80));
    const std::string second = m.row(24);
    EXPECT_EQ(second.substr(0, 9), "Security:");
    EXPECT_EQ(second.substr(29, 22), line.substr(109, 22));
    EXPECT_EQ(second.substr(51, 29), std::string(29, ' '));
}

TEST_F(ScreenTest, StatusClearBlanksSeventyNineColumns) {
    set_up_screen(80, 25);
    fill('#', 0x4F);
    m.pc.video.set_cursor(2, 3);
    status_clear();
    for (int r : {23, 24}) {
        EXPECT_EQ(m.row(r), std::string(79, ' ') + "#");
        EXPECT_EQ(m.attr(r, 0), 0x70);
        EXPECT_EQ(m.attr(r, 78), 0x70);
        EXPECT_EQ(m.attr(r, 79), 0x4F);
    }
    EXPECT_EQ(m.row(22), std::string(80, '#'));
    expect_cursor(2, 3);

    // The door's own positioned writes keep the status colour.
    local_puts_at(1, 1, "x");
    EXPECT_EQ(m.attr(0, 0), 0x70);
    door.status_attr = 0x1E;
    status_draw(0);
    EXPECT_EQ(door.status_attr, 0x70);
}

TEST_F(ScreenTest, StatusLineThroughStandardOutput) {
    set_up_screen(80, 25);
    door.local_method = 2;
    std::strcpy(door.program_name, "DOOR");
    m.pc.video.set_cursor(7, 8);
    status_draw(0);
    EXPECT_EQ(m.row(23).substr(0, 24), "Unknown Caller of  at 0 ");
    EXPECT_EQ(m.row(24).substr(74), "DOOR  ");
    EXPECT_EQ(m.attr(24, 74), 0x07);  // the console driver's attribute
    expect_cursor(7, 8);
    // Each piece after the first was put elsewhere than the last ended, and
    // the host is told, so that a headless log gives each a line of its own.
    EXPECT_EQ(m.host.stdout_moves, 2);
}

}  // namespace
