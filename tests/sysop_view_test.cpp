// The sysop's view in a real terminal: testdoor run inside tmux as a local
// session, its screen read back with capture-pane, and Alt-X typed to it.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/door_process.h"

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 4096> buf;
        std::size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

bool have_tmux() { return run("command -v tmux").find("tmux") != std::string::npos; }

// A private tmux server that goes away with the test.
class Tmux {
public:
    Tmux() : socket_("tandrel-" + std::to_string(getpid())) {}
    ~Tmux() { run(tmux("kill-server") + " 2>/dev/null"); }

    std::string tmux(const std::string& args) const {
        return "tmux -L " + socket_ + " -f /dev/null " + args;
    }
    void start(const std::string& command) const {
        run(tmux("new-session -d -x 80 -y 25 -s door '" + command + "' \\; set status off"));
    }
    std::string screen(bool colours = false) const {
        return run(tmux(std::string("capture-pane -p") + (colours ? " -e" : "") + " -t door"));
    }
    void keys(const std::string& keys) const { run(tmux("send-keys -t door " + keys)); }
    // Sends a signal to the program running in the pane.
    void signal(const std::string& name) const {
        run("kill -" + name + " $(pgrep -f '^" TANDREL_TESTDOOR " DOOR.SYS')");
    }

    // Waits for the pane to show `text`; the door is a real process on a
    // real terminal, so this polls its screen, for ten seconds at most.
    bool wait_for(const std::string& text) const {
        for (int i = 0; i < 200; ++i) {
            if (screen().find(text) != std::string::npos)
                return true;
            poll(nullptr, 0, 50);
        }
        return false;
    }

private:
    std::string socket_;
};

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
// letter, with its screen dumped at exit.
class SysopViewRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux())
            GTEST_SKIP() << "tmux is not installed";
        dir.write("DOOR.SYS", e2e::door_sys({{1, "COM0:"}, {2, "0"}, {10, "Ren\x82 Doe"}}));
        tmux.start("cd " + dir.path() + " && stty -a > before.txt && TANDREL_SCREEN_DUMP=" +
                   dir.file("screen.txt") + " " TANDREL_TESTDOOR
                   " DOOR.SYS; echo EXIT=$?; stty -a > after.txt; echo DONE; sleep 60");
        // The status line comes back with the first tick of a new second.
        ASSERT_TRUE(tmux.wait_for("TEST PROGRAM")) << tmux.screen();
    }

    // Types `keys` and waits for the door to end; its exit code.
    std::string end_with(const std::string& keys) {
        tmux.keys(keys);
        EXPECT_TRUE(tmux.wait_for("DONE")) << tmux.screen();
        std::string screen = tmux.screen();
        std::size_t at = screen.find("EXIT=");
        return at == std::string::npos ? "" : screen.substr(at + 5, 3);
    }

    e2e::TempDir dir;
    Tmux tmux;
};

TEST_F(SysopViewRun, ShowsTheLocalScreenAndEndsOnAltX) {
    std::string screen = tmux.screen();
    EXPECT_NE(screen.find("FIRST AN ANSI COLOUR TEST...."), std::string::npos);
    EXPECT_NE(screen.find("René Doe of Leeds, UK at 0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Security: 50  Time: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("(ANSI)"), std::string::npos);
    // The status rows are black on grey; the colour test shows its colours.
    std::string coloured = tmux.screen(true);
    EXPECT_NE(coloured.find("\x1b[30m\x1b[47mRené Doe"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[34mDark Blue"), std::string::npos) << coloured;

    EXPECT_EQ(end_with("M-x"), "100");
    // The terminal's modes are as they were before the door.
    EXPECT_EQ(read_file(dir.file("before.txt")), read_file(dir.file("after.txt")));
}

// A BBS ending the door with SIGTERM still gets the terminal back.
TEST_F(SysopViewRun, TerminationGivesTheTerminalBack) {
    tmux.signal("TERM");
    ASSERT_TRUE(tmux.wait_for("DONE")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("EXIT=143"), std::string::npos) << tmux.screen();
    EXPECT_EQ(read_file(dir.file("before.txt")), read_file(dir.file("after.txt")));
}

// Alt-H in a local session ends the door without clearing the screen, so
// the dump keeps the status line as the sysop last saw it.
TEST_F(SysopViewRun, TheScreenDumpKeepsTheStatusLine) {
    EXPECT_EQ(end_with("M-h"), "105");
    std::string dump = read_file(dir.file("screen.txt"));
    EXPECT_NE(dump.find("\nRené Doe of Leeds, UK at 0\n"), std::string::npos) << dump;
    std::size_t at = dump.find("\nSecurity: 50  Time: ");
    ASSERT_NE(at, std::string::npos) << dump;
    std::string last = dump.substr(at + 1);
    EXPECT_EQ(last.find("mins"), 26u) << last;
    EXPECT_EQ(last.find("(ANSI)"), 36u) << last;  // columns 37 to 42
    EXPECT_EQ(last.find("TEST PROGRAM"), 66u) << last;  // ending in column 78
}

}  // namespace
