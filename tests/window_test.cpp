// The window writer on an 80 x 25 screen read back: wrapping, scrolling of
// the window alone, the erase sequences, the scan limit and the requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/local/window.h"
#include "tests/test_machine.h"

namespace {

// The session's layout: window rows 0 to 22, status rows 23 and 24. Every
// row starts out full of its own letter, so any move shows.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() { reset(); }

    void reset() {
        win_set(0, 0, 79, 22);
        win_fast(1);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                m.pc.video.put_cell(r, c, static_cast<std::uint8_t>('a' + r), 0x07);
        m.log.clear();
    }

    static std::string fill(int r, int n = 80) { return std::string(n, static_cast<char>('a' + r)); }
    void at(int row, int col) { m.pc.video.set_cursor(row, col); }
    void expect_cursor(int row, int col) {
        EXPECT_EQ(m.pc.video.cursor_row(), row);
        EXPECT_EQ(m.pc.video.cursor_col(), col);
    }
    void expect_status_rows_kept() {
        EXPECT_EQ(m.row(23), fill(23));
        EXPECT_EQ(m.row(24), fill(24));
    }
    // The bytes that reached DOS fast console output.
    std::string dos_bytes() const {
        std::string bytes;
        for (const testpc::Request& r : m.requests(0x29))
            bytes += static_cast<char>(r.ax & 0xFF);
        return bytes;
    }

    testpc::TestMachine m;
};

// What the sysop sees is the same whether the requests are logged or, as in
// a real door, answered by direct calls.
class WindowBehaviour : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    WindowBehaviour() { m.log_requests(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Requests, WindowBehaviour, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Logged" : "Direct";
                         });

TEST_F(WindowTest, TwoLettersAndTheRequestsBehindThem) {
    at(5, 0);
    EXPECT_EQ(win_puts("AB"), 2);
    EXPECT_EQ(m.row(5), "AB" + fill(5, 78));
    expect_cursor(5, 2);

    // Mode, then a clamp before every character and one after the last.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> seen;
    for (const testpc::Request& r : m.log)
        seen.emplace_back(r.vector, r.ax);
    const std::vector<std::pair<std::uint8_t, std::uint16_t>> want = {
        {0x10, 0x0F00}, {0x10, 0x0300}, {0x29, 'A'}, {0x10, 0x0300}, {0x29, 'B'}, {0x10, 0x0300}};
    EXPECT_EQ(seen, want);
}

TEST_F(WindowTest, DisplayOutputWhenFastOutputIsOff) {
    win_fast(256);  // only the low 8 bits count
    at(0, 0);
    win_puts("Hi");
    EXPECT_TRUE(m.requests(0x29).empty());
    auto out = m.requests(0x21);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].ax >> 8, 0x02);
    EXPECT_EQ(out[0].dx & 0xFF, 'H');
    EXPECT_EQ(out[1].dx & 0xFF, 'i');
    EXPECT_EQ(m.row(0).substr(0, 3), "Hia");
}

// A program that took the console vector over gets every character, though
// nobody logs requests: the direct calls are only for the machine's own.
TEST_F(WindowTest, ADeviceOnTheConsoleVectorGetsEveryCharacterUnlogged) {
    struct Recorder : pc::Device {
        std::string got;
        void interrupt(std::uint8_t, pc::Regs& r) override { got += static_cast<char>(r.al); }
    } recorder;
    m.log_requests(false);
    pc::set_vector(0x29, &recorder);
    at(5, 0);
    win_puts("AB");
    EXPECT_EQ(recorder.got, "AB");
    EXPECT_EQ(m.row(5), fill(5));
    pc::set_vector(0x29, &m.pc.dos);
}

TEST_F(WindowTest, SetAndGetKeepTheLowBytes) {
    std::int16_t left, top, right, bottom;
    win_set(0, 0, 79, 22);
    win_get(&left, &top, &right, &bottom);
    EXPECT_EQ(std::vector<int>({left, top, right, bottom}), std::vector<int>({0, 0, 79, 22}));
    win_set(0x105, 0x203, 0x14F, 0x116);
    win_get(&left, &top, &right, &bottom);
    EXPECT_EQ(std::vector<int>({left, top, right, bottom}), std::vector<int>({5, 3, 79, 22}));
}

// An empty text writes nothing but still clamps; a cursor below the window,
// however far, scrolls it one line and lands on its bottom row.
TEST_P(WindowBehaviour, EmptyTextClampsACursorBelowTheWindow) {
    for (int row : {23, 24, 120}) {
        SCOPED_TRACE(row);
        reset();
        for (int r = 0; r < 23; ++r)
            m.pc.video.put_cell(r, 0, static_cast<std::uint8_t>('A' + r), 0x07);
        at(row, 7);
        EXPECT_EQ(win_puts(""), 0);
        EXPECT_EQ(m.row(0)[0], 'B');   // one line up
        EXPECT_EQ(m.row(21)[0], 'W');
        EXPECT_EQ(m.row(22), std::string(80, ' '));
        expect_cursor(22, 7);
        EXPECT_TRUE(m.requests(0x29).empty());
    }
    expect_status_rows_kept();
}

TEST_P(WindowBehaviour, CursorLeftOfOrAboveTheWindowIsBroughtIn) {
    win_set(10, 5, 19, 8);
    at(2, 3);
    win_puts("x");
    EXPECT_EQ(m.pc.video.char_at(5, 10), 'x');
    expect_cursor(5, 11);
}

TEST_P(WindowBehaviour, TextWrapsAtTheWindowsRightEdge) {
    win_set(10, 2, 19, 6);
    at(2, 10);
    EXPECT_EQ(win_puts("0123456789ABCDE"), 15);
    EXPECT_EQ(m.row(2), fill(2, 10) + "0123456789" + fill(2, 60));
    EXPECT_EQ(m.row(3), fill(3, 10) + "ABCDE" + fill(3, 65));
    expect_cursor(3, 15);
}

TEST_P(WindowBehaviour, BottomRowScrollsTheWindowInItsBottomLeftAttribute) {
    win_set(10, 2, 19, 6);
    m.pc.video.put_cell(6, 10, 'g', 0x1E);
    at(6, 15);
    EXPECT_EQ(win_puts("xy\r\n"), 4);
    for (int r = 2; r <= 4; ++r)  // each window row holds the one below it
        EXPECT_EQ(m.row(r), fill(r, 10) + fill(r + 1, 10) + fill(r, 60)) << r;
    EXPECT_EQ(m.row(5), fill(5, 10) + "gggggxyggg" + fill(5, 60));
    EXPECT_EQ(m.row(6), fill(6, 10) + std::string(10, ' ') + fill(6, 60));
    for (int c = 10; c <= 19; ++c)
        EXPECT_EQ(m.attr(6, c), 0x1E);
    EXPECT_EQ(m.attr(6, 9), 0x07);
    EXPECT_EQ(m.row(1), fill(1));
    EXPECT_EQ(m.row(7), fill(7));
    expect_cursor(6, 10);
}

TEST_P(WindowBehaviour, StatusRowsNeverMove) {
    at(20, 0);
    for (int i = 0; i < 40; ++i)
        win_puts("a line of text\r\n");
    win_puts(std::string(200, 'w').c_str());  // wraps from the last column of row 22
    expect_status_rows_kept();
    EXPECT_EQ(m.row(22), std::string(40, 'w') + std::string(40, ' '));
    EXPECT_EQ(m.row(21), std::string(80, 'w'));
    expect_cursor(22, 40);
}

TEST_F(WindowTest, ClearWindowSequence) {
    win_set(10, 2, 19, 6);
    m.pc.video.put_cell(6, 10, 'g', 0x4F);
    at(4, 12);
    EXPECT_EQ(win_puts("\x1b[2J"), 4);
    for (int r = 2; r <= 6; ++r) {
        EXPECT_EQ(m.row(r), fill(r, 10) + std::string(10, ' ') + fill(r, 60)) << r;
        EXPECT_EQ(m.attr(r, 15), 0x4F);
    }
    EXPECT_EQ(m.row(1), fill(1));
    EXPECT_EQ(m.row(7), fill(7));
    expect_cursor(2, 10);
    EXPECT_TRUE(m.requests(0x29).empty());
    EXPECT_EQ(win_puts("a\x1b[2Jb"), 6);
    EXPECT_EQ(m.row(2).substr(10, 2), "b ");
}

TEST_P(WindowBehaviour, ClearToTheWindowsEndBlanksARectangle) {
    at(10, 40);
    m.pc.video.put_cell(10, 40, 'k', 0x2A);
    EXPECT_EQ(win_puts("\x1b[2j"), 4);
    for (int r = 10; r <= 22; ++r) {
        EXPECT_EQ(m.row(r), fill(r, 40) + std::string(40, ' ')) << r;
        EXPECT_EQ(m.attr(r, 79), 0x2A);
    }
    EXPECT_EQ(m.row(9), fill(9));
    expect_status_rows_kept();
    expect_cursor(10, 40);
}

TEST_P(WindowBehaviour, ClearRowSequences) {
    at(10, 40);
    m.pc.video.put_cell(10, 40, 'k', 0x5B);
    EXPECT_EQ(win_puts("\x1b[k"), 3);
    EXPECT_EQ(m.row(10), fill(10, 40) + std::string(40, ' '));
    EXPECT_EQ(m.attr(10, 79), 0x5B);
    EXPECT_EQ(m.row(11), fill(11));
    expect_cursor(10, 40);

    // Upper case: the whole row of the window, and the text goes on.
    win_set(10, 2, 19, 6);
    at(5, 10);
    EXPECT_EQ(win_puts("abc\x1b[Kxyz"), 9);
    EXPECT_EQ(m.row(5), fill(5, 10) + "   xyz    " + fill(5, 60));
    expect_cursor(5, 16);
}

TEST_F(WindowTest, OtherSequencesGoToTheConsoleDriver) {
    at(0, 0);
    const std::string text = "\x1b[3J\x1b[2X\x1b[0m\x1b[1;31mR";
    EXPECT_EQ(win_puts(text.c_str()), text.size());
    EXPECT_EQ(dos_bytes(), text);
    EXPECT_EQ(m.pc.video.char_at(0, 0), 'R');
    EXPECT_EQ(m.attr(0, 0), 0x0C);  // the console driver acted on the colour
    EXPECT_EQ(m.row(1), fill(1));   // and on nothing else
}

TEST_P(WindowBehaviour, ConsoleCursorMovesAreClampedIntoTheWindow) {
    win_set(10, 2, 19, 6);
    at(3, 12);
    win_puts("\x1b[1;1Hx");
    EXPECT_EQ(m.pc.video.char_at(2, 10), 'x');  // (0, 0) comes in at the top left
    EXPECT_EQ(m.row(1), fill(1));
    win_puts("\x1b[25;70Hy");  // past the right edge and below: next row, scroll
    EXPECT_EQ(m.pc.video.char_at(6, 10), 'y');
    EXPECT_EQ(m.row(2), fill(2, 10) + fill(3, 10) + fill(2, 60));
    expect_status_rows_kept();
}

// Heap buffers of the exact size let the sanitizer build catch a read past
// the terminator or past the scan limit.
TEST_F(WindowTest, TextEndingInEscapeWritesItAndReadsNoFurther) {
    for (const std::string& s : {std::string("ab\x1b"), std::string("ab\x1b[")}) {
        std::vector<char> text(s.begin(), s.end());
        text.push_back('\0');
        m.log.clear();
        at(0, 0);
        EXPECT_EQ(win_puts(text.data()), s.size());
        EXPECT_EQ(dos_bytes(), s);
    }
}

TEST_F(WindowTest, ScanStopsAfter65536Bytes) {
    std::vector<char> text(65536, 'x');  // no terminator at all
    text[65534] = '\x1b';                // an erase sequence cut by the limit
    text[65535] = '[';
    at(0, 0);
    EXPECT_EQ(win_puts(text.data()), 0);  // 65,536 does not fit 16 bits
    EXPECT_EQ(m.requests(0x29).size(), 65536u);
    expect_status_rows_kept();
}

}  // namespace

namespace {

// Bounds are unsigned bytes, so a 132-column screen works as any other.
TEST(WideWindowTest, WrapsAtColumn131AndKeepsTheStatusRows) {
    testpc::TestMachine m;
    m.pc.video.set_geometry(132, 43);
    win_set(0, 0, 131, 40);
    win_fast(0);
    m.pc.video.put_cell(41, 0, 'S', 0x70);
    m.pc.video.set_cursor(40, 130);
    EXPECT_EQ(win_puts("xyz"), 3);
    EXPECT_EQ(m.row(39).substr(130), "xy");
    EXPECT_EQ(m.row(40).substr(0, 2), "z ");
    EXPECT_EQ(m.row(41)[0], 'S');
    EXPECT_EQ(m.pc.video.cursor_row(), 40);
    EXPECT_EQ(m.pc.video.cursor_col(), 1);
}

}  // namespace
