// What TANDREL_COMn says a port's caller line is, and making that line.
#pragma once

#include <cstddef>
#include <memory>

#include "pc/line.h"

namespace host {

struct LineChoice {
    // Empty texts, without filling the whole 4 KB path: start-up keeps the
    // stack it touches small, and each door's touched pages are its own.
    LineChoice() { clear(); }
    void clear() {
        kind = STDIO;
        telnet = false;
        fd = -1;
        where[0] = '\0';
        port[0] = '\0';
    }

    enum Kind { STDIO, FD, TCP, UNIX, DEVICE, NONE } kind;
    bool telnet;
    int fd;
    char where[4096];  // host, socket path or device path
    char port[32];     // TCP port
};

// Reads one value ("stdio", "fd:3", "telnet:tcp:bbs:2323", "/dev/ttyS0",
// "none", ...); false with a message naming `name` and the value.
bool parse_line_choice(const char* name, const char* value, LineChoice* choice, char* error,
                     std::size_t size);

// The line a choice describes (null for none); `label` names it in messages.
std::unique_ptr<pc::Line> make_line(const LineChoice& choice, const char* label);

}  // namespace host
