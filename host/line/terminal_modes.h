// The modes of the terminals a caller line uses: made raw when the line
// opens, and given back at exit, even from a signal handler.
#pragma once

namespace host {

// Keeps the terminal's modes and makes it raw: no echo, no line editing,
// no signals, 8 bits clean. A serial port keeps its rate and ignores the
// modem lines for reading (carrier is asked for separately). False when fd
// is not a terminal.
bool make_raw(int fd, bool serial);
// Gives one terminal its modes back and forgets it.
void give_back(int fd);
// Gives every terminal made raw its modes back. Async-signal-safe.
void restore_terminals();

}  // namespace host
