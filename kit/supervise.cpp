// Time supervision. There is no timer: the output and input operations call
// the tick, which warns once near the deadline, ends an expired session and
// keeps the status line current.
#include "kit/supervise.h"

#include "kit/door.h"
#include "kit/fossil.h"
#include "kit/held_output.h"
#include "kit/local/screen.h"
#include "kit/output.h"
#include "pc/crt.h"

namespace {

constexpr std::time_t WARNING_WINDOW = 120;
constexpr std::time_t EXPIRY_GRACE = 240;

// Waits until the driver has sent everything; watches carrier meanwhile.
void drain() { fossil_call(FOSSIL_DRAIN, 0); }

}  // namespace

// The warning and the farewell write through door_printf and door_puts,
// which tick again on line; the state they set first (time_warned, the
// extended deadline) keeps those nested ticks from acting a second time.
std::time_t time_check() {
    door.time_now = pc::time_now();
    if (door.time_now + WARNING_WINDOW > door.time_end && door.time_warned == 0) {
        door.time_warned = 1;
        door_printf("\r\nWARNING: %ld mins left!\x1b[u",
                    static_cast<long>((door.time_end - door.time_now) / 60));
        drain();
    }
    if (door.time_now + WARNING_WINDOW < door.time_end && door.time_warned != 0)
        door.time_warned = 0;
    if (door.time_end < door.time_now) {
        door.time_end = door.time_now + EXPIRY_GRACE;
        time_up_exit();
    }
    if (door.status_time != door.time_now) {
        status_draw(door.time_now);
        door.status_time = pc::time_now();
    }
    return door.time_now;
}

void kbd_timeout_exit() {
    door_ending();
    door_puts("\r\nKeyboard timeout. Returning to BBS\r\n");
    drain();
    door_exit(EXIT_KBD_TIMEOUT);
}

void time_up_exit() {
    door_ending();
    door_puts("\r\nSorry. Your daily time allowance has expired for today\r\n");
    drain();
    door_exit(EXIT_TIME_UP);
}

// Carrier is checked once a clock second; in between the door sleeps to
// the next second (a hang-up wakes it sooner). Input that arrives meanwhile
// is left for the door to read afterwards.
void door_delay(std::uint8_t seconds) {
    const std::time_t end = pc::time_now() + seconds;
    while (pc::time_now() < end) {
        carrier_check();
        std::time_t now = pc::time_now();
        if (now < end)
            pc::sleep_until(now + 1);
    }
}
