// The sysop's view drawn into a pseudo-terminal, read back as the bytes a
// terminal would get.
#include "host/sysop/screen_view.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "pseudo_terminal.h"

namespace {

void put(pc::Video& v, int row, int col, const char* text, std::uint8_t attr) {
    for (std::size_t i = 0; i < std::strlen(text); ++i)
        v.put_cell(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
}

bool has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

struct ScreenView : testing::Test {
    ScreenView() {
        put(video, 0, 0, "\xc9\xcd\xcd\xbb", 0x1E);   // box top, yellow on blue
        put(video, 1, 2, "Caf\x82 \x01", 0x07);      // accented letter, smiley
        put(video, 23, 0, "John Smith of Here", 0x70);
        put(video, 24, 0, "Security", 0x70);
        put(video, 24, 70, "far right", 0x0C);       // bright red on black
        video.set_cursor(5, 10);
    }
    pc::Video video;
};

TEST_F(ScreenView, DrawsCharactersColoursAndCursor) {
    testpty::PseudoTerminal pty(30, 100);
    host::ScreenView view;
    ASSERT_TRUE(view.open(pty.terminal(), "xterm-256color"));
    view.draw(video);
    std::string out = pty.take_output();
    EXPECT_TRUE(has(out, "\x1b[93m\x1b[44m╔══╗")) << out;  // 16 colours: bright yellow is 11
    EXPECT_TRUE(has(out, "Café ☺"));
    EXPECT_TRUE(has(out, "\x1b[30m\x1b[47mJohn Smith of Here"));
    EXPECT_TRUE(has(out, "\x1b[91m\x1b[40mfar right"));
    EXPECT_TRUE(has(out, "\x1b[6;11H"));  // the PC's cursor, row 6 column 11

    // Only what changed is sent again.
    video.put_cell(3, 3, 'Z', 0x0A);
    view.draw(video);
    out = pty.take_output();
    EXPECT_TRUE(has(out, "Z"));
    EXPECT_FALSE(has(out, "Café"));
    EXPECT_LT(out.size(), 80u) << out;
    view.draw(video);
    EXPECT_FALSE(has(pty.take_output(), "Z"));
    view.close(video);
}

// The colours a terminal gives each character it is sent, read from the SGR
// sequences before it, as ANSI colour numbers (bright ones 8 to 15); the
// terminal's default colours are grey on black.
struct Shown {
    int fg = 7, bg = 0;
    bool operator==(const Shown&) const = default;
};

void apply_sgr(const std::string& params, Shown& now) {
    std::size_t at = 0;
    for (;;) {
        std::size_t end = params.find(';', at);
        int n = std::atoi(params.substr(at, end - at).c_str());
        if (n == 0)
            now = Shown();
        else if (n >= 30 && n <= 37)
            now.fg = n - 30;
        else if (n >= 90 && n <= 97)
            now.fg = n - 90 + 8;
        else if (n == 39)
            now.fg = 7;
        else if (n >= 40 && n <= 47)
            now.bg = n - 40;
        else if (n == 49)
            now.bg = 0;
        if (end == std::string::npos)
            return;
        at = end + 1;
    }
}

std::map<char, Shown> colours_shown(const std::string& out) {
    std::map<char, Shown> shown;
    Shown now;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            if (std::isgraph(static_cast<unsigned char>(out[i])))
                shown[out[i]] = now;
        } else if (i + 1 < out.size() && out[i + 1] == '[') {  // CSI: parameters, final byte
            std::size_t end = i + 2;
            while (end < out.size() && (out[end] < 0x40 || out[end] > 0x7E))
                ++end;
            if (end < out.size() && out[end] == 'm')
                apply_sgr(out.substr(i + 2, end - i - 2), now);
            i = end;
        } else {
            i += i + 1 < out.size() && out[i + 1] == '(' ? 2 : 1;  // ESC ( B, ESC >
        }
    }
    return shown;
}

// Every one of the 128 foreground and background pairs is shown in its own
// colours: each PC colour as its ANSI colour, the bright ones as bright.
TEST(ScreenViewColours, EveryPairShowsItsOwnColours) {
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour order to ANSI
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789#%";
    for (int bright : {0, 8}) {
        pc::Video video;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                video.put_cell(bg * 2, fg * 3, static_cast<std::uint8_t>(letters[bg * 8 + fg]),
                               static_cast<std::uint8_t>(bg << 4 | (fg + bright)));
        testpty::PseudoTerminal pty(30, 100);
        host::ScreenView view;
        ASSERT_TRUE(view.open(pty.terminal(), "xterm-256color"));
        view.draw(video);
        std::map<char, Shown> shown = colours_shown(pty.take_output());
        view.close(video);
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg) {
                Shown expected{ansi[fg] + bright, ansi[bg]};
                char letter = letters[bg * 8 + fg];
                ASSERT_EQ(shown.count(letter), 1u) << letter;
                EXPECT_TRUE(shown[letter] == expected)
                    << "PC colours " << fg + bright << " on " << bg << " shown as "
                    << shown[letter].fg << " on " << shown[letter].bg;
            }
    }
}

TEST_F(ScreenView, UsesBoldForBrightColoursOnAnEightColourTerminal) {
    testpty::PseudoTerminal pty(30, 100);
    host::ScreenView view;
    ASSERT_TRUE(view.open(pty.terminal(), "xterm"));
    view.draw(video);
    std::string out = pty.take_output();
    EXPECT_TRUE(has(out, ";1m\x1b[33m\x1b[44m╔══╗")) << out;
    view.close(video);
}

// A terminal smaller than the screen: the status rows at its bottom, and
// above them the part of the screen with the cursor in it.
TEST_F(ScreenView, ShowsTheStatusRowsAndTheCursorOnASmallTerminal) {
    testpty::PseudoTerminal pty(10, 40);
    host::ScreenView view;
    ASSERT_TRUE(view.open(pty.terminal(), "xterm-256color"));
    view.draw(video);
    std::string out = pty.take_output();
    EXPECT_TRUE(has(out, "╔══╗"));
    EXPECT_TRUE(has(out, "\x1b[9d\x1b[30m\x1b[47mJohn Smith of Here")) << out;  // row 9 of 10
    EXPECT_TRUE(has(out, "\x1b[10dSecurity")) << out;
    EXPECT_FALSE(has(out, "far"));
    EXPECT_TRUE(has(out, "\x1b[6;11H"));

    // The cursor goes down the screen: the rows above the status line follow.
    put(video, 20, 0, "What is your name?", 0x07);
    video.set_cursor(20, 19);
    view.draw(video);
    out = pty.take_output();
    EXPECT_TRUE(has(out, "\x1b[8dWhat is your name? ")) << out;  // the row above the status rows
    EXPECT_TRUE(has(out, "\x1b[H\x1b[K")) << out;                // the box has gone up and out
    view.close(video);
}

TEST_F(ScreenView, RedrawsEverythingAfterAResize) {
    testpty::PseudoTerminal pty(10, 40);
    host::ScreenView view;
    ASSERT_TRUE(view.open(pty.terminal(), "xterm-256color"));
    view.draw(video);
    EXPECT_FALSE(has(pty.take_output(), "far"));

    pty.resize(30, 100);
    host::ScreenView::note_resize();
    view.draw(video);
    std::string out = pty.take_output();
    EXPECT_TRUE(has(out, "╔══╗"));  // all of it again, on the cleared terminal
    EXPECT_TRUE(has(out, "Security"));
    EXPECT_TRUE(has(out, "far right"));

    pty.resize(1, 1);
    host::ScreenView::note_resize();
    view.draw(video);
    pty.take_output();
    view.close(video);
}

TEST_F(ScreenView, LeavesTheLastScreenAndTheTerminalAsItWas) {
    testpty::PseudoTerminal pty(30, 100);
    termios before = pty.modes();
    host::ScreenView view;
    ASSERT_TRUE(view.open(pty.terminal(), "xterm-256color"));
    view.draw(video);
    pty.take_output();
    view.close(video);
    std::string out = pty.take_output();
    std::size_t normal_screen = out.find("\x1b[?1049l");
    ASSERT_NE(normal_screen, std::string::npos) << out;
    std::size_t reprint = out.find("\x1b[0;93;44m╔══╗\x1b[0m\r\n");
    EXPECT_GT(reprint, normal_screen);
    EXPECT_TRUE(has(out, "\x1b[0;30;47mSecurity"));
    termios after = pty.modes();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_FALSE(view.is_open());
}

TEST_F(ScreenView, KeepsTheDrawnScreenOnATerminalWithoutAnAlternateScreen) {
    testpty::PseudoTerminal pty(30, 100);
    host::ScreenView view;
    ASSERT_TRUE(view.open(pty.terminal(), "linux"));
    EXPECT_FALSE(view.uses_alternate_screen());
    view.draw(video);
    EXPECT_TRUE(has(pty.take_output(), "╔══╗"));
    view.close(video);
    EXPECT_FALSE(has(pty.take_output(), "╔"));
}

TEST(ScreenViewOpen, RefusesAnUnknownTerminalType) {
    testpty::PseudoTerminal pty(30, 100);
    host::ScreenView view;
    EXPECT_FALSE(view.open(pty.terminal(), "no-such-terminal-type"));
    EXPECT_FALSE(view.is_open());
}

}  // namespace
