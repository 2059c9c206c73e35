// What a caller's terminal type (telnet TERMINAL-TYPE) says about the
// bytes it wants.
#pragma once

namespace host {

// True for UTF-8, xterm-like terminals: xterm, VT (vt100, vt220, ...), the
// Linux console, screen and tmux, in any case and with any suffix
// ("XTERM-256COLOR"). ANSI-BBS terminals (SyncTERM, "ANSI", ...), unknown
// types and no type at all keep CP437.
bool speaks_utf8(const char* terminal_type);

}  // namespace host
