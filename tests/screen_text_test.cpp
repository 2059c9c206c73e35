// The local screen written out as text: the dump, and the coloured copy
// left in the sysop's terminal.
#include "host/sysop/screen_text.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

// Runs `write` on a temporary file and returns what it wrote.
template <typename Write>
std::string written(Write write) {
    FILE* f = std::tmpfile();
    EXPECT_TRUE(write(fileno(f)));
    std::string text;
    std::rewind(f);
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

void put(pc::Video& v, int row, int col, const char* text, std::uint8_t attr) {
    for (std::size_t i = 0; i < std::strlen(text); ++i)
        v.put_cell(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
}

struct SmallScreen : testing::Test {
    SmallScreen() {
        video.set_geometry(12, 4);
        put(video, 0, 0, "\xc9\xcd\xcd\xbb", 0x1E);       // a box top, yellow on blue
        put(video, 1, 2, "Caf\x82 \x01", 0x07);          // accented letter, smiley
        video.put_cell(1, 9, 0x00, 0x07);                 // a NUL cell shows blank
        video.put_cell(1, 10, 'x', 0x07);
        put(video, 3, 0, "Security", 0x70);               // status row, black on grey
        put(video, 3, 8, "    ", 0x70);
    }
    pc::Video video;
};

TEST_F(SmallScreen, DumpsOneUtf8LineARowWithTrailingBlanksTrimmed) {
    std::string dump = written([&](int fd) { return host::write_screen_plain(fd, video); });
    EXPECT_EQ(dump, "╔══╗\n  Café ☺  x\n\nSecurity\n");
}

TEST_F(SmallScreen, LeavesTheColouredScreenClippedToTheTerminal) {
    std::string text = written([&](int fd) {
        return host::write_screen_coloured(fd, video, 10, host::BrightAs::colour);
    });
    EXPECT_EQ(text,
              "\x1b[0;93;44m╔══╗\x1b[0m\r\n"
              "\x1b[0;37;40m  Café ☺\x1b[0m\r\n"  // the x lies beyond the terminal
              "\x1b[0m\r\n"
              "\x1b[0;30;47mSecurity  \x1b[0m\r\n");  // blanks on grey are kept
    std::string bold = written([&](int fd) {
        return host::write_screen_coloured(fd, video, 80, host::BrightAs::bold);
    });
    EXPECT_EQ(bold.substr(0, 15), "\x1b[0;1;33;44m╔");
}

TEST(ScreenText, ReportsAFailedWrite) {
    pc::Video video;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(host::write_screen_plain(fds[1], video));
    close(fds[1]);
}

}  // namespace
