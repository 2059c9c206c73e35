// Attaching to a door: its local screen drawn in this terminal by the same
// console as the sysop's own, and the keys typed here sent to the door as
// local keys, until the door ends or the sysop presses the detach key.
#pragma once

#include <string>

#include "host/sysop/key_decoder.h"

namespace spy_tool {

// Ctrl-]: the key that leaves the door running and returns.
constexpr std::uint8_t detach_char = 0x1D;

enum class ViewEnd { detached, door_ended, lost };

struct ViewResult {
    ViewEnd how = ViewEnd::lost;
    std::string message;  // for the sysop, once the terminal is given back
};

// The terminal the view runs on: standard output and input by default.
struct ViewTerminal {
    int screen_fd = 1;
    int keys_fd = 0;
    std::string term;  // empty for $TERM
};

// Attaches over the connected socket `fd` (the door's facts already read)
// and runs until the end. The terminal is given back before it returns.
ViewResult view_door(int fd, const ViewTerminal& terminal = {});

// From a signal handler: the terminal's modes and screen given back.
void view_emergency_restore();

}  // namespace spy_tool
