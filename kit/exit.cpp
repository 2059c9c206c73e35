// The kit's one way out of the process.
#include "kit/door.h"
#include "pc/crt.h"

bool door_shutting_down = false;

// Inside the exit handler the C library's exit may not run again, so a
// nested exit (carrier lost while draining) leaves through exit_now.
void door_exit(int code) {
    if (door_shutting_down)
        pc::exit_now(code);
    pc::exit(code);
}
