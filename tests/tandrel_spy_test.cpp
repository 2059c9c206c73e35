// tandrel-spy end to end: a headless testdoor whose caller is a socket pair,
// listed, watched and steered from tandrel-spy running in tmux.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/caller_steps.h"
#include "tests/door_process.h"
#include "tests/tmux_pane.h"

namespace {

using e2e::run;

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
        return "XDG_RUNTIME_DIR=" + e2e::shell_quote(runtime) + " " TANDREL_SPY " " + args;
    }

    e2e::TempDir dir;
    std::string runtime = dir.file("run");
};

TEST_F(SpyRun, WatchesTypesDetachesAttachesAgainAndHangsUp) {
    if (!e2e::TmuxPane::available())
        GTEST_SKIP() << "tmux is not installed";
    e2e::DoorProcess door(dir.path(), {"DOOR.SYS"}, {"XDG_RUNTIME_DIR=" + runtime});
    ASSERT_TRUE(door.expect("Press Enter to continue"));

    std::string list = run(spy_command(""));
    EXPECT_NE(list.find("   1  "), std::string::npos) << list;
    EXPECT_NE(list.find("Jane Doe"), std::string::npos) << list;
    EXPECT_NE(list.find("TEST PROGRAM"), std::string::npos) << list;
    EXPECT_NE(list.find("on line"), std::string::npos) << list;

    e2e::TmuxPane first;
    first.start(spy_command("1"));
    ASSERT_TRUE(first.wait_for("Jane Doe of Leeds, UK at 38400")) << first.screen();
    std::string screen = first.screen();
    EXPECT_NE(screen.find("FIRST AN ANSI COLOUR TEST...."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Security: 50  Time: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("(ANSI)"), std::string::npos) << screen;
    std::string coloured = first.screen(true);
    EXPECT_NE(coloured.find("\x1b[30m\x1b[47mJane Doe"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[34mDark Blue"), std::string::npos) << coloured;

    // The sysop's keys are the door's local keys: Enter at both pauses, then
    // a name that the caller sees echoed.
    const std::vector<e2e::CallerStep> sysop_steps = {
        {"Enter", "A few of the details"},
        {"Enter", "What is your name? "},
        {"john", "John"},
    };
    ASSERT_TRUE(e2e::play(door, sysop_steps, [&](const std::string& keys) { first.keys(keys); }));

    // Alt-= five times: five more minutes, less one for each turn of the
    // clock's minute while the keys travel (two at most within the wait).
    // (The status line comes back with the first tick after the screen was
    // cleared.)
    ASSERT_TRUE(first.wait_for("What is your name? John"));
    ASSERT_TRUE(first.wait_for(" mins")) << first.screen();
    int before = minutes_shown(first.screen());
    ASSERT_GT(before, 0);
    for (int i = 0; i < 5; ++i)
        first.keys("M-=");
    bool added = false;
    for (int round = 0; round < 200 && !added; ++round)
        for (int more = 5; more >= 3 && !added; --more)
            added = first.wait_for("Time: " + std::to_string(before + more) + " ", 100);
    EXPECT_TRUE(added) << before << "\n" << first.screen();

    first.keys("C-]");
    ASSERT_TRUE(first.wait_ended()) << first.screen();
    EXPECT_NE(first.screen().find("detached; the door goes on"), std::string::npos)
        << first.screen();
    EXPECT_NE(run(spy_command("")).find("Jane Doe"), std::string::npos) << "the door did not go on";

    e2e::TmuxPane second;
    second.start(spy_command("1"));
    ASSERT_TRUE(second.wait_for("What is your name? John")) << second.screen();
    second.keys("M-h");
    ASSERT_TRUE(second.wait_ended()) << second.screen();
    // The report may wrap at the pane's edge.
    std::string report = second.screen();
    std::erase(report, '\n');
    EXPECT_NE(report.find("ended with 105: carrier lost, or the sysop hung up"), std::string::npos)
        << second.screen();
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
