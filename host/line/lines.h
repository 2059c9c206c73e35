// The caller lines of the FOSSIL ports, as the environment chooses them:
// TANDREL_COM1 to TANDREL_COM8 (COM1 is port 0; unset means stdio), with
// the caller's terminal from TANDREL_TERM1 to TANDREL_TERM8 (auto, cp437 or
// utf8), and the socket a DOOR32.SYS names. A line is taken only when the
// door first uses its port, so a local session leaves standard input and
// output alone.
#pragma once

#include <cstddef>

#include "host/line/line_config.h"
#include "pc/fossil.h"

namespace host {

// Binds every port of `fossil` to its line. False, with a message naming
// the variable and its value in `error`, when a value is not understood.
bool attach_lines(pc::Fossil& fossil, char* error, std::size_t size);
// Gives every terminal a caller line made raw its modes back. Safe to call
// from an exit handler and from a signal handler (it is also registered
// with atexit once a terminal goes raw).
void restore_terminals();
// fd reaches the caller: an open caller line reads or writes it, or it is
// the same terminal, socket or pipe as one. Whatever reaches the caller is
// never the sysop's.
bool line_reaches(int fd);
// The descriptor a drop file names becomes port's line: TANDREL_COMn is
// unset or "handle", and the door holds that descriptor open.
bool takes_handle(int port, int handle);
// What TANDREL_COMn and TANDREL_TERMn chose for port (0 is COM1), as
// attach_lines read them; *set tells whether TANDREL_COMn was set at all.
const LineChoice& line_choice(int port, bool* set);

}  // namespace host
