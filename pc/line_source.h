// Where the FOSSIL driver finds the line for a connection the program was
// handed by number (the socket a DOOR32.SYS names): the host decides.
#pragma once

#include "pc/line.h"

namespace pc {

class LineSource {
public:
    virtual ~LineSource() = default;
    // The line for `port` over the program's descriptor `handle`; null keeps
    // the line the port has. The source keeps what it returns alive.
    virtual Line* line_for_handle(int port, int handle) = 0;
};

}  // namespace pc
