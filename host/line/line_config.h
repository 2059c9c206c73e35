// What TANDREL_COMn says a port's caller line is, and making that line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "pc/line.h"

namespace host {

struct LineChoice {
    // HANDLE: the descriptor a DOOR32.SYS names, once the drop file is read
    enum Kind { STDIO, FD, TCP, UNIX, DEVICE, HANDLE, NONE } kind = STDIO;
    bool telnet = false;
    int fd = -1;
    // The descriptor is one the BBS handed over and keeps (a DOOR32.SYS
    // socket): hanging up lets go of it rather than shutting it down.
    bool handed_over = false;
    // Host, socket path or device path. A string rather than a path-sized
    // array: every port keeps its choice for the whole run.
    std::string where;
    char port[32] = "";     // TCP port
    // The caller's terminal (TANDREL_TERMn): CP437 bytes as they are, or
    // translated for UTF-8; AUTO asks a telnet caller, and is CP437 elsewhere.
    enum Term { AUTO, CP437, UTF8 } term = AUTO;
};

// Reads one value ("stdio", "fd:3", "telnet:tcp:bbs:2323", "/dev/ttyS0",
// "handle", "none", ...); false with a message naming `name` and the value.
bool parse_line_choice(const char* name, const char* value, LineChoice* choice, char* error,
                     std::size_t size);

// Reads a TANDREL_TERMn value ("auto", "cp437", "utf8") into choice->term;
// false with a message naming `name` and the value.
bool parse_term_choice(const char* name, const char* value, LineChoice* choice, char* error,
                       std::size_t size);

// The line a choice describes (null for none; for a handle, a stand-in that
// cannot open until the drop file names one); `label` names it in messages.
std::unique_ptr<pc::Line> make_line(const LineChoice& choice, const char* label);

}  // namespace host
