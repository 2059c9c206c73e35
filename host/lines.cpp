// Choosing and binding the caller lines.
#include "host/lines.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/fd_line.h"
#include "host/line_config.h"
#include "host/telnet_line.h"
#include "host/terminal_modes.h"

namespace host {

namespace {
// The lines live as long as the process: the driver's transmitters use
// them until the very end.
pc::Line* lines[pc::Fossil::port_count];

const FdLine* fd_line(pc::Line* line) {
    if (auto* telnet = dynamic_cast<TelnetLine*>(line))
        line = &telnet->inner();
    return dynamic_cast<const FdLine*>(line);
}
}  // namespace

namespace {
// The value of TANDREL_COMn for `port` (0 for COM1), and its name.
const char* line_setting(int port, char (&name)[24]) {
    std::snprintf(name, sizeof name, "TANDREL_COM%d", port + 1);
    const char* value = std::getenv(name);
    return value ? value : "stdio";
}
}  // namespace

// Every setting is checked before any line is made. One choice at a time
// is kept (it holds a 4 KB path), so that start-up touches little stack.
bool attach_lines(pc::Fossil& fossil, char* error, std::size_t size) {
    char name[24];
    for (int port = 0; port < pc::Fossil::port_count; ++port) {
        LineChoice choice;
        if (!parse_line_choice(name, line_setting(port, name), &choice, error, size))
            return false;
    }
    for (int port = 0; port < pc::Fossil::port_count; ++port) {
        LineChoice choice;
        const char* value = line_setting(port, name);
        parse_line_choice(name, value, &choice, error, size);
        char label[160];
        std::snprintf(label, sizeof label, "%s=%s", name, value);
        fossil.attach(port, nullptr);
        delete lines[port];
        lines[port] = make_line(choice, label).release();
        fossil.attach(port, lines[port], pc::Fossil::Transmit::thread);
    }
    return true;
}

bool line_uses_fd(int fd) {
    for (pc::Line* line : lines) {
        const FdLine* f = fd_line(line);
        if (f && f->uses_fd(fd))
            return true;
    }
    return false;
}

}  // namespace host
