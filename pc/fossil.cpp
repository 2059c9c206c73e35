// The FOSSIL driver: INT 14h requests dispatched to their port.
#include "pc/fossil.h"

namespace pc {

Fossil::Fossil() = default;

Fossil::~Fossil() = default;

void Fossil::attach(int port, Line* line, Transmit how) {
    if (port < 0 || port >= port_count)
        return;
    ports_[port].reset();
    lines_[port] = {line, how};
}

Line* Fossil::line(int port) const {
    return port >= 0 && port < port_count ? lines_[port].line : nullptr;
}

// A port gets its rings at its first request: a door uses one port of
// eight, and each port's rings are 68 KB.
FossilPort* Fossil::port_for(std::uint16_t dx) {
    if (dx >= port_count || !lines_[dx].line)
        return nullptr;
    if (!ports_[dx])
        ports_[dx] = std::make_unique<FossilPort>(lines_[dx].line, lines_[dx].how == Transmit::thread);
    return ports_[dx].get();
}

void Fossil::send_now() {
    for (const auto& port : ports_)
        if (port && port->is_open())
            port->send_now();
}

void Fossil::flush(int ms) {
    for (const auto& port : ports_)
        if (port && port->is_open())
            port->flush(ms);
}

std::uint32_t Fossil::accepted() const {
    std::uint32_t n = 0;
    for (const auto& port : ports_)
        if (port)
            n += port->accepted();
    return n;
}

bool Fossil::rx_waiting() const {
    for (const auto& port : ports_)
        if (port && port->rx_waiting())
            return true;
    return false;
}

int Fossil::poll_fds(int* fds, int max) const {
    int n = 0;
    for (const auto& port : ports_) {
        if (!port || n == max)
            continue;
        int fd = port->poll_fd();
        if (fd >= 0)
            fds[n++] = fd;
    }
    return n;
}

void Fossil::interrupt(std::uint8_t, Regs& r) {
    if (r.ah == bind_handle) {
        bind(r.dx, r.bx);
        return;
    }
    FossilPort* port = r.dx < port_count ? ports_[r.dx].get() : nullptr;
    if (!port || !port->is_open()) [[unlikely]] {
        port = port_for(r.dx);
        if (!port || !(port->is_open() || port->open()))
            return;
    }
    if (r.ah == 0x0B) {  // the path every byte of output takes
        r.ax = port->send(r.al);
        return;
    }
    request(*port, r);
}

// Only a port not yet opened changes its line: an open one is in use.
void Fossil::bind(int port, int handle) {
    if (port >= port_count || !source_ || (ports_[port] && ports_[port]->is_open()))
        return;
    if (Line* line = source_->line_for_handle(port, handle))
        attach(port, line, lines_[port].how);
}

void Fossil::request(FossilPort& port, Regs& r) {
    switch (r.ah) {
    case 0x00:  // set rate: the line keeps its own
    case 0x03:
        r.ax = port.status();
        break;
    case 0x01:
        r.ax = port.send_wait(r.al);
        break;
    case 0x02:
        r.ax = port.receive();
        break;
    case 0x04:
        r.ax = signature;
        r.bx = 0x0514;  // revision 5, functions up to 14h
        break;
    case 0x05:
        break;
    case 0x06:
        port.set_dtr(r.al != 0);
        break;
    case 0x0A:
        port.purge_input();
        break;
    case 0x0C:
        r.ax = port.peek();
        break;
    case 0x10:
        r.ax = port.break_check(r.al);
        break;
    case 0x14:
        port.set_watchdog(r.al == 1);
        break;
    default:
        break;
    }
}

}  // namespace pc
