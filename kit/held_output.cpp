// Supervision while the caller's output is held up, and the bound on an
// ending door's wait for the caller.
#include "kit/held_output.h"

#include <cstdint>

#include "kit/door.h"
#include "kit/keys.h"
#include "kit/supervise.h"
#include "pc/crt.h"

bool door_is_ending = false;

namespace {

// The BIOS tick count runs at about 18.2 a second.
constexpr std::uint32_t GRACE_TICKS = ENDING_GRACE_SECONDS * 182 / 10;

// When the ending door first found its output held: the grace runs from
// there, so a door whose caller reads never looks at the clock for it.
bool grace_started = false;
std::uint32_t grace_start = 0;

}  // namespace

void door_ending() {
    if (door_is_ending)
        return;
    door_is_ending = true;
    grace_started = false;
}

// Only the deadline is looked at here, not the warning: a warning written
// now would land in the middle of the text being sent.
bool output_held() {
    std::uint32_t now = pc::bios_ticks();
    if (door_is_ending) {
        if (!grace_started) {
            grace_started = true;
            grace_start = now;
        }
        return now - grace_start < GRACE_TICKS;
    }
    if (pc::time_now() > door.time_end)
        time_check();
    sysop_ending_keys();
    return true;
}
