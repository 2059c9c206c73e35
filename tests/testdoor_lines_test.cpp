// The test door end to end on the lines BBSes give their doors: standard
// input and output on a pseudo-terminal that is the caller's, and a socket
// handed over in DOOR32.SYS that the BBS keeps.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/door_process.h"
#include "tests/pseudo_terminal.h"

namespace {

using e2e::DoorProcess;
using e2e::TempDir;
using testpty::PseudoTerminal;

// A DOOR32.SYS as a BBS that runs its doors on standard input and output
// writes it for a caller: comm type 0, no handle, and a rate.
const char stdio_door32[] =
    "0\r\n-1\r\n38400\r\nSynchronet\r\n7\r\nJane Doe\r\njd\r\n50\r\n60\r\n1\r\n1\r\n";

// Everything the terminal shows from now on, for as long as it takes.
class Screen {
public:
    explicit Screen(PseudoTerminal& pty) : pty_(pty) {}

    // Reads until `text` has been shown since the last match (true) or
    // `timeout_ms` has passed (false).
    bool expect(const std::string& text, int timeout_ms = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            shown += pty_.take_output();
            std::size_t at = shown.find(text, seen);
            if (at != std::string::npos) {
                seen = at + text.size();
                return true;
            }
            if (std::chrono::steady_clock::now() >= until)
                return false;
            poll(nullptr, 0, 20);
        }
    }

    std::string shown;
    std::size_t seen = 0;

private:
    PseudoTerminal& pty_;
};

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The minutes the local status line showed, from the screen dump.
int minutes_shown(const std::string& dump) {
    std::size_t at = dump.find("Time: ");
    return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + 6);
}

class TestDoorLines : public ::testing::Test {
protected:
    TempDir dir;
};

// The caller is on the door's standard input and output, a terminal that
// terminfo knows: the caller gets the door, and neither the sysop's screen
// nor the sysop's keys (Alt-= and Alt-X typed by the caller do nothing).
TEST_F(TestDoorLines, ACallerOnStandardIoNeverGetsTheSysopsSide) {
    PseudoTerminal caller(25, 80);
    Screen screen(caller);
    dir.write("door32.sys", stdio_door32);
    DoorProcess door(dir.path(), {"door32.sys"},
                     {"TANDREL_COM1", "TERM=xterm-256color",
                      "TANDREL_SCREEN_DUMP=" + dir.file("screen.txt")},
                     caller.terminal());
    ASSERT_TRUE(screen.expect("FIRST AN ANSI COLOUR TEST")) << screen.shown;
    ASSERT_TRUE(screen.expect("Press Enter to continue"));
    caller.type_now("\x1b=\x1b=\x1b=\x1b=\x1b=\x1bx");
    poll(nullptr, 0, 300);
    caller.type_now("\r");
    ASSERT_TRUE(screen.expect("CONNECT:        38400 bps\r\n")) << screen.shown;
    caller.type_now("\r");
    ASSERT_TRUE(screen.expect("What is your name? "));
    caller.type_now("ann\ry");
    EXPECT_TRUE(screen.expect("Thanks for using the Tandrel test program."));
    EXPECT_EQ(door.wait_within(30'000), 0);
    EXPECT_EQ(screen.shown.find("Security:"), std::string::npos);  // no status line
    EXPECT_EQ(screen.shown.find("\x1b[?1049h"), std::string::npos);  // no sysop's screen
    int minutes = minutes_shown(file_text(dir.file("screen.txt")));
    EXPECT_GE(minutes, 58);
    EXPECT_LE(minutes, 60);  // no minute added
}

// Alt-H in a door on a socket the BBS handed over: the door ends with 105
// and the BBS's own link to its caller still carries bytes both ways.
TEST_F(TestDoorLines, AltHLeavesAHandedOverSocketToTheBbs) {
    PseudoTerminal sysop(25, 80);
    dir.write("door32.sys", "2\r\n3\r\n115200\r\nTest BBS\r\n7\r\nJane Doe\r\njd\r\n"
                            "50\r\n60\r\n1\r\n1\r\n");
    DoorProcess door(dir.path(), {"door32.sys"}, {"TANDREL_COM1", "TERM=xterm-256color"},
                     sysop.terminal(), true);
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    sysop.type_now("\x1bh");
    EXPECT_EQ(door.wait_within(30'000), 105);
    const char next[] = "the BBS's next door";
    ASSERT_EQ(::send(door.bbs_line(), next, sizeof next - 1, MSG_NOSIGNAL),
              static_cast<ssize_t>(sizeof next - 1));
    EXPECT_TRUE(door.expect(next));
    door.send("k");
    pollfd p = {door.bbs_line(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    char got = 0;
    EXPECT_EQ(::read(door.bbs_line(), &got, 1), 1);
    EXPECT_EQ(got, 'k');
}

}  // namespace
