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

TEST(SysopView, ShowsTheLocalScreenAndEndsOnAltX) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed";
    e2e::TempDir dir;
    // A local session (rate 0) whose caller's name carries a CP437 letter.
    dir.write("DOOR.SYS", e2e::door_sys({{1, "COM0:"}, {2, "0"}, {10, "Ren\x82 Doe"}}));
    Tmux tmux;
    tmux.start("cd " + dir.path() + " && stty -a > before.txt && " TANDREL_TESTDOOR
               " DOOR.SYS; echo EXIT=$?; stty -a > after.txt; echo DONE; sleep 60");

    // The status line comes back with the first tick of a new second.
    ASSERT_TRUE(tmux.wait_for("TEST PROGRAM")) << tmux.screen();
    std::string screen = tmux.screen();
    EXPECT_NE(screen.find("FIRST AN ANSI COLOUR TEST...."), std::string::npos);
    EXPECT_NE(screen.find("René Doe of Leeds, UK at 0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Security: 50  Time: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("(ANSI)"), std::string::npos);
    EXPECT_NE(screen.find("TEST PROGRAM"), std::string::npos);
    // The status rows are black on grey; the colour test shows its colours.
    std::string coloured = tmux.screen(true);
    EXPECT_NE(coloured.find("\x1b[30m\x1b[47mRené Doe"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[34mDark Blue"), std::string::npos) << coloured;

    tmux.keys("M-x");
    ASSERT_TRUE(tmux.wait_for("DONE")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("EXIT=100"), std::string::npos) << tmux.screen();

    // The terminal's modes are as they were before the door.
    std::FILE* b = std::fopen(dir.file("before.txt").c_str(), "r");
    std::FILE* a = std::fopen(dir.file("after.txt").c_str(), "r");
    ASSERT_TRUE(a && b);
    std::string modes_before, modes_after;
    for (int ch; (ch = std::fgetc(b)) != EOF;)
        modes_before += static_cast<char>(ch);
    for (int ch; (ch = std::fgetc(a)) != EOF;)
        modes_after += static_cast<char>(ch);
    std::fclose(a);
    std::fclose(b);
    EXPECT_EQ(modes_before, modes_after);
}

}  // namespace
