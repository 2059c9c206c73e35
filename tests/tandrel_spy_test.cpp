// tandrel-spy end to end: a headless testdoor whose caller is a socket pair,
// listed, watched and steered from tandrel-spy running in tmux.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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

// A private tmux server for one test, named for the process and the test.
class Tmux {
public:
    Tmux() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        socket_ = "tandrel-spy-" + std::to_string(getpid()) + "-" + test->name();
    }
    ~Tmux() { run(tmux("kill-server") + " 2>/dev/null"); }

    std::string tmux(const std::string& args) const {
        return "tmux -L " + socket_ + " -f /dev/null " + args;
    }
    // Runs `command` in a new 80 x 25 window named `name`; the window stays
    // after the command ends, with DONE written under its output.
    void start(const std::string& name, const std::string& command) const {
        run(tmux("new-session -d -x 80 -y 25 -s " + name + " '" + command +
                 "; echo DONE; sleep 120' \\; set status off"));
    }
    std::string screen(const std::string& name, bool colours = false) const {
        return run(tmux(std::string("capture-pane -p") + (colours ? " -e" : "") + " -t " + name));
    }
    void keys(const std::string& name, const std::string& keys) const {
        run(tmux("send-keys -t " + name + " " + keys));
    }
    // Waits for the window to show `text`: real processes on a loaded
    // machine, so a generous limit of 20 seconds.
    bool wait_for(const std::string& name, const std::string& text) const {
        for (int i = 0; i < 400; ++i) {
            if (screen(name).find(text) != std::string::npos)
                return true;
            poll(nullptr, 0, 50);
        }
        return false;
    }

private:
    std::string socket_;
};

// The minutes the second status row shows, or -1.
int minutes_shown(const std::string& screen) {
    std::size_t at = screen.find("Time: ");
    return at == std::string::npos ? -1 : std::atoi(screen.c_str() + at + 6);
}

// A headless door on line at 38400, its spy socket in the test's own
// runtime folder.
class SpyRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        dir.write("DOOR.SYS", e2e::door_sys());
    }

    // The spy with `args`, with the test's runtime folder.
    std::string spy_command(const std::string& args) const {
        return "XDG_RUNTIME_DIR=" + runtime + " " TANDREL_SPY " " + args;
    }

    e2e::TempDir dir;
    std::string runtime = dir.file("run");
};

TEST_F(SpyRun, WatchesTypesDetachesAttachesAgainAndHangsUp) {
    if (!have_tmux())
        GTEST_SKIP() << "tmux is not installed";
    e2e::DoorProcess door(dir.path(), {"DOOR.SYS"}, {"XDG_RUNTIME_DIR=" + runtime});
    ASSERT_TRUE(door.expect("Press Enter to continue"));

    std::string list = run(spy_command(""));
    EXPECT_NE(list.find("   1  "), std::string::npos) << list;
    EXPECT_NE(list.find("Jane Doe"), std::string::npos) << list;
    EXPECT_NE(list.find("TEST PROGRAM"), std::string::npos) << list;
    EXPECT_NE(list.find("on line"), std::string::npos) << list;

    Tmux tmux;
    tmux.start("first", spy_command("1"));
    ASSERT_TRUE(tmux.wait_for("first", "Jane Doe of Leeds, UK at 38400")) << tmux.screen("first");
    std::string screen = tmux.screen("first");
    EXPECT_NE(screen.find("FIRST AN ANSI COLOUR TEST...."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Security: 50  Time: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("(ANSI)"), std::string::npos) << screen;
    std::string coloured = tmux.screen("first", true);
    EXPECT_NE(coloured.find("\x1b[30m\x1b[47mJane Doe"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[34mDark Blue"), std::string::npos) << coloured;

    // The sysop's keys are the door's local keys: Enter at both pauses, then
    // a name that the caller sees echoed.
    tmux.keys("first", "Enter");
    ASSERT_TRUE(door.expect("A few of the details"));
    tmux.keys("first", "Enter");
    ASSERT_TRUE(door.expect("What is your name? "));
    tmux.keys("first", "john");
    EXPECT_TRUE(door.expect("John"));

    // Alt-= five times: at least four more minutes even if the clock's
    // minute turns meanwhile. (The status line comes back with the first
    // tick after the screen was cleared.)
    ASSERT_TRUE(tmux.wait_for("first", "What is your name? John"));
    ASSERT_TRUE(tmux.wait_for("first", " mins")) << tmux.screen("first");
    int before = minutes_shown(tmux.screen("first"));
    ASSERT_GT(before, 0);
    for (int i = 0; i < 5; ++i)
        tmux.keys("first", "M-=");
    bool added = false;
    for (int i = 0; i < 400 && !added; ++i) {
        added = minutes_shown(tmux.screen("first")) >= before + 4;
        if (!added)
            poll(nullptr, 0, 50);
    }
    EXPECT_TRUE(added) << before << "\n" << tmux.screen("first");

    tmux.keys("first", "C-]");
    ASSERT_TRUE(tmux.wait_for("first", "DONE")) << tmux.screen("first");
    EXPECT_NE(tmux.screen("first").find("detached; the door goes on"), std::string::npos)
        << tmux.screen("first");
    EXPECT_NE(run(spy_command("")).find("Jane Doe"), std::string::npos) << "the door did not go on";

    tmux.start("second", spy_command("1"));
    ASSERT_TRUE(tmux.wait_for("second", "What is your name? John")) << tmux.screen("second");
    tmux.keys("second", "M-h");
    ASSERT_TRUE(tmux.wait_for("second", "DONE")) << tmux.screen("second");
    // The report may wrap at the window's edge.
    std::string report = tmux.screen("second");
    std::erase(report, '\n');
    EXPECT_NE(report.find("ended with 105: carrier lost, or the sysop hung up"), std::string::npos)
        << tmux.screen("second");
    EXPECT_EQ(door.wait(), 105);
    EXPECT_NE(run(spy_command("")).find("No doors are running"), std::string::npos);
}

// Without a viewer the caller gets the same bytes whether the spy is on or
// off; with it off the door has no socket.
TEST_F(SpyRun, ADoorNobodyWatchesSendsTheCallerTheSameBytes) {
    std::string received[2];
    for (int on = 0; on < 2; ++on) {
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime};
        if (!on)
            env.push_back("TANDREL_SPY=off");
        e2e::DoorProcess door(dir.path(), {"DOOR.SYS"}, env);
        ASSERT_TRUE(door.expect("Press Enter to continue"));
        std::string list = run(spy_command(""));
        EXPECT_EQ(list.find("Jane Doe") != std::string::npos, on == 1) << list;
        door.send("\r\rjohn\ry");
        door.read_to_end();
        EXPECT_EQ(door.wait(), 0);
        received[on] = door.received;
    }
    EXPECT_NE(received[0].find("Thanks for using"), std::string::npos) << received[0];
    EXPECT_EQ(received[0], received[1]);
}

}  // namespace
