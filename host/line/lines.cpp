// Choosing and binding the caller lines.
#include "host/line/lines.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/line/fd_line.h"
#include "host/line/handle_line.h"
#include "host/line/layered_line.h"
#include "host/line/line_config.h"
#include "host/line/telnet_line.h"
#include "host/line/terminal_modes.h"
#include "host/line/utf8_line.h"

namespace host {

namespace {
// The lines live as long as the process: the driver's transmitters use
// them until the very end.
pc::Line* lines[pc::Fossil::port_count];
// Lines a DOOR32.SYS handle replaced before they were ever opened.
pc::Line* replaced[pc::Fossil::port_count];

LineChoice choices[pc::Fossil::port_count];
bool chosen[pc::Fossil::port_count];  // TANDREL_COMn was set

// A DOOR32.SYS socket: the port's line becomes that descriptor, as raw
// bytes, unless TANDREL_COMn chose another line; "handle" (or
// "telnet:handle") takes it as chosen. A handle that is not an open
// descriptor leaves the port as it was.
class HandleSource : public pc::LineSource {
public:
    pc::Line* line_for_handle(int port, int handle) override {
        if (!takes_handle(port, handle))
            return nullptr;
        char label[160];
        std::snprintf(label, sizeof label, "TANDREL_COM%d (DOOR32.SYS handle %d)", port + 1, handle);
        if (!handle_is_callers(handle, label))
            return nullptr;
        delete replaced[port];
        replaced[port] = lines[port];
        lines[port] = make_handle_line(choices[port], handle, label).release();
        return lines[port];
    }
};
HandleSource handle_source;

// The descriptors under any stages.
const FdLine* fd_line(pc::Line* line) {
    while (auto* layer = dynamic_cast<LayeredLine*>(line))
        line = &layer->inner();
    return dynamic_cast<const FdLine*>(line);
}
}  // namespace

bool attach_lines(pc::Fossil& fossil, char* error, std::size_t size) {
    char labels[pc::Fossil::port_count][160];
    for (int port = 0; port < pc::Fossil::port_count; ++port) {
        char name[16];
        std::snprintf(name, sizeof name, "TANDREL_COM%d", port + 1);
        const char* value = std::getenv(name);
        chosen[port] = value != nullptr;
        if (!value)
            value = "stdio";
        if (!parse_line_choice(name, value, &choices[port], error, size))
            return false;
        char term_name[16];
        std::snprintf(term_name, sizeof term_name, "TANDREL_TERM%d", port + 1);
        const char* term = std::getenv(term_name);
        if (term && !parse_term_choice(term_name, term, &choices[port], error, size))
            return false;
        std::snprintf(labels[port], sizeof labels[port], "%s=%s", name, value);
    }
    for (int port = 0; port < pc::Fossil::port_count; ++port) {
        fossil.attach(port, nullptr);
        delete lines[port];
        lines[port] = make_line(choices[port], labels[port]).release();
        fossil.attach(port, lines[port], pc::Fossil::Transmit::thread);
    }
    fossil.set_line_source(&handle_source);
    return true;
}

bool takes_handle(int port, int handle) {
    if (port < 0 || port >= pc::Fossil::port_count || !descriptor_open(handle))
        return false;
    return !chosen[port] || choices[port].kind == LineChoice::HANDLE;
}

const LineChoice& line_choice(int port, bool* set) {
    if (port < 0 || port >= pc::Fossil::port_count)
        port = 0;
    *set = chosen[port];
    return choices[port];
}

bool line_reaches(int fd) {
    for (pc::Line* line : lines) {
        const FdLine* f = fd_line(line);
        if (f && f->reaches(fd))
            return true;
    }
    return false;
}

}  // namespace host
