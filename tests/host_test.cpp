// The host's give-back on the signals that end a door: the sysop's
// terminal gets its modes and its main screen back, and the signal then
// ends the door as it would have.
#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>

#include <csignal>
#include <string>

#include "tests/door_process.h"
#include "tests/pseudo_terminal.h"

namespace {

// What the view leaves when it gives the terminal back: the main screen.
constexpr char main_screen[] = "\x1b[?1049l";

TEST(HostSignals, EndingSignalsGiveTheSysopsTerminalBack) {
    for (int sig : {SIGTERM, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        SCOPED_TRACE(strsignal(sig));
        e2e::TempDir dir;
        dir.write("DOOR.SYS", e2e::door_sys({{1, "COM0:"}, {2, "0"}}));  // a local session
        testpty::PseudoTerminal pty(25, 80);
        termios before = pty.modes();
        // Under the sanitizers the crash signals would end in their report.
        e2e::DoorProcess door(dir.path(), {"DOOR.SYS"},
                              {"TERM=xterm-256color",
                               "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0"},
                              pty.terminal());
        std::string shown;
        for (int i = 0; i < 100 && shown.find("TEST PROGRAM") == std::string::npos; ++i) {
            poll(nullptr, 0, 100);
            shown += pty.take_output();
        }
        ASSERT_NE(shown.find("TEST PROGRAM"), std::string::npos);  // the view is up
        door.signal(sig);
        EXPECT_EQ(door.wait_within(30'000), 128 + sig);
        termios after = pty.modes();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_NE(pty.take_output().find(main_screen), std::string::npos);
    }
}

}  // namespace
