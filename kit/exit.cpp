// The kit's one way out of the process. The C library's exit may run only
// once: an exit asked for while the exit handler runs leaves at once.
#include "kit/door.h"
#include "pc/crt.h"

bool door_shutting_down = false;

void door_exit(int code) {
    if (door_shutting_down)
        pc::exit_now(code);
    pc::exit(code);
}
