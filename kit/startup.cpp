// Start-up and shut-down of a door session.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "kit/fossil.h"
#include "kit/held_output.h"
#include "kit/local/screen.h"
#include "kit/local/window.h"
#include "kit/multitask.h"
#include "kit/output.h"
#include "kit/report.h"
#include "kit/supervise.h"
#include "pc/crt.h"

namespace {

constexpr std::time_t DEFAULT_ALLOWANCE = 1800;  // 30 minutes
constexpr std::uint8_t MONO_TEXT_MODE = 7;
constexpr std::uint16_t MONO_SEG = 0xB000;
constexpr std::uint16_t COLOUR_SEG = 0xB800;

constexpr int RELEASED_OFFERS = 3;

void find_video_memory() {
    std::uint16_t seg = video_mode() == MONO_TEXT_MODE ? MONO_SEG : COLOUR_SEG;
    door.screen_seg = seg;
    door.video_seg = seg;
    door.video_off = 0;
}

// The last line end of the session, to both sides as door_puts writes it.
// The driver has been released by now and its buffer drained: a driver that
// no longer takes characters must not keep the door from ending, so each
// character is offered a few times only.
void final_line_end() {
    const char text[] = "\r\n";
    if (door.baud != 0) {
        for (const char* p = text; *p; ++p)
            for (int i = 0; i < RELEASED_OFFERS; ++i) {
                if (fossil_call(FOSSIL_TRANSMIT, static_cast<std::uint8_t>(*p)) != 0)
                    break;
                carrier_check();
            }
        time_check();
    }
    win_puts(text);
}

// A door program must call host_start() before door_init, and door_init
// only once; either mistake ends the door with a message that names it.
void check_contract() {
    if (!pc::has_machine()) {
        std::fprintf(stderr, "%s: door_init was called before host_start(); "
                             "a door's main calls host_start() first\n",
                     door.program_name[0] ? door.program_name : "door");
        std::exit(EXIT_MISUSE);
    }
    if (door_started) {
        pc::stdout_puts("\ndoor_init was called twice; a door starts the kit once\n");
        door_exit(EXIT_MISUSE);
    }
    door_started = true;
}

}  // namespace

bool door_started = false;

// The order matters: the window exists before any text; the default
// deadline is set before the drop file can replace it; the driver is opened
// only once the drop file has named the port, or the caller's descriptor;
// the first tick comes after the drop file has set the deadline.
void door_init(const char* path) {
    check_contract();
    mt_detect();
    door.local_method = 0;
    find_video_memory();
    door.time_end = pc::time_now() + DEFAULT_ALLOWANCE;
    video_setup();
    win_set(0, 0, static_cast<std::int16_t>(door.screen_cols - 1),
            static_cast<std::int16_t>(door.screen_rows - 3));
    std::snprintf(door.bg_code, sizeof door.bg_code, "%s", bg_codes[0]);
    std::signal(SIGINT, SIG_IGN);
    console_raw();
    load_drop_file(path);
    win_fast(door.local_int29);
    fossil_bind_handle();
    fossil_call(FOSSIL_INIT, 0);
    door_report_if_asked(path);
    door_cls();
    if (door.ansi)
        door_puts("\x1b[0;1;37m");
    if (door.baud != 0)
        carrier_check();
    status_clear();
    status_draw(pc::time_now());
}

// Runs as the exit handler. A carrier loss while the output drains ends the
// process from in here with 105, through the nested way out of door_exit.
// A caller who does not read gets a few seconds, then the rest is given up.
void door_shutdown() {
    door_shutting_down = true;
    door_ending();
    fossil_call(FOSSIL_DRAIN, 0);
    fossil_call(FOSSIL_DEINIT, 0);
    pc::close_files();
    console_restore();
    final_line_end();
    pc::stdout_puts("\x1b[0;2;37m\n");
}
