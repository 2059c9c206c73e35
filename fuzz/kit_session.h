// A door session on the test PC for the fuzz targets that drive the kit:
// the record as start-up leaves it, on line on COM1 with ANSI, a deadline
// far away, and nothing kept from the run before.
#pragma once

#include <cstdio>

#include "kit/door.h"
#include "kit/held_output.h"
#include "kit/local/window.h"
#include "pc/crt.h"
#include "tests/test_machine.h"

namespace fuzzkit {

inline void start_on_line(testpc::TestMachine& m, testpc::ScriptedLine& line) {
    door = DoorSession{};
    door_shutting_down = false;
    door_is_ending = false;
    door_started = false;
    win_set(0, 0, 79, 22);
    win_fast(0);
    door.screen_cols = 80;
    door.screen_rows = 25;
    door.video_seg = 0xB800;
    std::snprintf(door.bg_code, sizeof door.bg_code, "\x1b[40m");
    door.time_end = pc::time_now() + 3600;
    m.pc.fossil.attach(0, &line);
    door.baud = 38400;
    door.com_port = 0;
    door.ansi = 1;
}

}  // namespace fuzzkit
