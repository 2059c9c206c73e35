// What a door's end means, said the way the BBS's exit code table says it.
#pragma once

#include <string>

#include "host/spy/spy_protocol.h"

namespace spy_tool {

// "ended with 105: carrier lost, or the sysop hung up", "was killed by
// signal 15 (Terminated)", ...
std::string how_it_ended(const host::spy::End& end);

}  // namespace spy_tool
