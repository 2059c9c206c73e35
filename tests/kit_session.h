// A door session on the test PC for the kit's own tests: the record as
// start-up leaves it, the window set, and a caller's line on COM1.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kit/door.h"
#include "kit/held_output.h"
#include "kit/local/window.h"
#include "pc/crt.h"
#include "tests/test_machine.h"

namespace kittest {

// Puts back what the kit keeps between tests.
inline void reset_kit() {
    door = DoorSession{};
    door_shutting_down = false;
    door_is_ending = false;
    door_started = false;
    win_set(0, 0, 79, 22);
    win_fast(0);
}

// The record as start-up leaves it on an 80 x 25 screen, with
// `seconds_left` to the deadline.
inline void start_session(std::time_t seconds_left) {
    reset_kit();
    door.screen_cols = 80;
    door.screen_rows = 25;
    door.video_seg = 0xB800;
    std::snprintf(door.bg_code, sizeof door.bg_code, "\x1b[40m");
    door.time_end = pc::time_now() + seconds_left;
}

// A session as start-up leaves it on an 80 x 25 screen: local until
// go_on_line, 30 minutes left, black background.
class Session : public ::testing::Test {
protected:
    void SetUp() override { start_session(1800); }

    void go_on_line(bool ansi) {
        m.pc.fossil.attach(0, &line);
        door.baud = 2400;
        door.com_port = 0;
        door.ansi = ansi;
    }

    // What the caller has received: the test line's port writes each byte
    // through as the driver takes it.
    std::string caller() const { return line.sent; }

    // The local screen as text, row after row.
    std::string screen() const {
        std::string text;
        for (int r = 0; r < m.pc.video.rows(); ++r)
            text += m.row(r) + "\n";
        return text;
    }

    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
};

// A session whose requests are logged (the parameter true) or, as in a
// real door, answered by direct calls where the machine's own devices answer
// them: what the caller and the sysop get must not differ. Each test file
// derives its own suite from it.
class SessionBothWays : public Session, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Session::SetUp();
        m.log_requests(GetParam());
    }
};

inline std::string logged_or_direct(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Logged" : "Direct";
}

}  // namespace kittest
