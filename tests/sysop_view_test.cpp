// The sysop's view in a real terminal: testdoor run inside tmux as a local
// session, its screen read back with capture-pane, and Alt-X typed to it.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "tests/door_process.h"
#include "tests/tmux_pane.h"

namespace {

std::string read_file(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        for (int ch; (ch = std::fgetc(f)) != EOF;)
            text += static_cast<char>(ch);
        std::fclose(f);
    }
    return text;
}

// A local session (rate 0) in tmux, whose caller's name carries a CP437
// letter, with its screen dumped at exit. The door's process id, its exit
// code and the terminal's modes before and after it are left in files.
class SysopViewRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::TmuxPane::available())
            GTEST_SKIP() << "tmux is not installed";
        dir.write("DOOR.SYS", e2e::door_sys({{1, "COM0:"}, {2, "0"}, {10, "Ren\x82 Doe"}}));
        std::string door = "echo $$ > door.pid; TANDREL_SCREEN_DUMP=" +
                           e2e::shell_quote(dir.file("screen.txt")) +
                           " exec " TANDREL_TESTDOOR " DOOR.SYS";
        pane.start("cd " + e2e::shell_quote(dir.path()) + " && stty -a > before.txt && sh -c " +
                   e2e::shell_quote(door) + "; echo $? > exit.txt; stty -a > after.txt");
        // The status line comes with the first frame of the view.
        ASSERT_TRUE(pane.wait_for("TEST PROGRAM")) << pane.screen();
    }

    // Waits for the door to end; its exit code.
    std::string exit_code() {
        EXPECT_TRUE(pane.wait_ended()) << pane.screen();
        std::string code = read_file(dir.file("exit.txt"));
        return code.substr(0, code.find('\n'));
    }

    e2e::TempDir dir;
    e2e::TmuxPane pane;
};

TEST_F(SysopViewRun, ShowsTheLocalScreenAndEndsOnAltX) {
    std::string screen = pane.screen();
    EXPECT_NE(screen.find("FIRST AN ANSI COLOUR TEST...."), std::string::npos);
    EXPECT_NE(screen.find("René Doe of Leeds, UK at 0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Security: 50  Time: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("(ANSI)"), std::string::npos);
    // The status rows are black on grey; the colour test shows its colours.
    std::string coloured = pane.screen(true);
    EXPECT_NE(coloured.find("\x1b[30m\x1b[47mRené Doe"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[34mDark Blue"), std::string::npos) << coloured;

    pane.keys("M-x");
    EXPECT_EQ(exit_code(), "100");
    // The terminal's modes are as they were before the door.
    EXPECT_EQ(read_file(dir.file("before.txt")), read_file(dir.file("after.txt")));
}

// A BBS ending the door with SIGTERM still gets the terminal back.
TEST_F(SysopViewRun, TerminationGivesTheTerminalBack) {
    std::string pid = read_file(dir.file("door.pid"));
    ASSERT_FALSE(pid.empty());
    kill(std::stoi(pid), SIGTERM);
    EXPECT_EQ(exit_code(), "143");
    EXPECT_EQ(read_file(dir.file("before.txt")), read_file(dir.file("after.txt")));
}

// Alt-H in a local session ends the door without clearing the screen, so
// the dump keeps the status line as the sysop last saw it.
TEST_F(SysopViewRun, TheScreenDumpKeepsTheStatusLine) {
    pane.keys("M-h");
    EXPECT_EQ(exit_code(), "105");
    std::string dump = read_file(dir.file("screen.txt"));
    EXPECT_NE(dump.find("\nRené Doe of Leeds, UK at 0\n"), std::string::npos) << dump;
    std::size_t at = dump.find("\nSecurity: 50  Time: ");
    ASSERT_NE(at, std::string::npos) << dump;
    std::string last = dump.substr(at + 1);
    EXPECT_EQ(last.find("mins"), 26u) << last;
    EXPECT_EQ(last.find("(ANSI)"), 36u) << last;  // columns 37 to 42
    EXPECT_EQ(last.find("TEST PROGRAM"), 66u) << last;  // ending in column 78
}

double now_s() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A minute the sysop takes away shows when the clock's next second begins,
// not a second after it. The key goes late in a second, so that the
// repaint is due soon after it.
TEST_F(SysopViewRun, AMinuteTakenAwayShowsWithinTheSecond) {
    ASSERT_TRUE(pane.wait_for("Time: 59 ")) << pane.screen();
    double now = now_s();
    double into = now - static_cast<double>(static_cast<long long>(now));
    timespec pause = {0, static_cast<long>(((into < 0.6 ? 0.6 : 1.6) - into) * 1e9)};
    nanosleep(&pause, nullptr);
    double pressed = now_s();
    pane.keys("M--");
    ASSERT_TRUE(pane.wait_for("Time: 58 ", 5000)) << pane.screen();
    EXPECT_LT(now_s() - pressed, 1.2);
}

// A sysop's terminal smaller than the PC's screen still shows the status
// rows and the prompt the door waits at, low on the screen.
TEST(SysopViewSmallTerminal, ShowsTheStatusRowsAndThePromptAt70By20) {
    if (!e2e::TmuxPane::available())
        GTEST_SKIP() << "tmux is not installed";
    e2e::TempDir dir;
    dir.write("DOOR.SYS", e2e::door_sys({{1, "COM0:"}, {2, "0"}}));
    e2e::TmuxPane pane;
    pane.start("cd " + e2e::shell_quote(dir.path()) + " && exec " TANDREL_TESTDOOR " DOOR.SYS", 70, 20);
    ASSERT_TRUE(pane.wait_for("Press Enter to continue")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("Security: 50  Time: ")) << pane.screen();
    std::string screen = pane.screen();
    EXPECT_NE(screen.find("Black on Dark Cyan"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("FIRST AN ANSI COLOUR TEST"), std::string::npos) << screen;  // scrolled out
    pane.keys("M-x");
    EXPECT_TRUE(pane.wait_ended()) << pane.screen();
}

}  // namespace
