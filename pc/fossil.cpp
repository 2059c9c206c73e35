// The FOSSIL driver: INT 14h requests dispatched to their port.
#include "pc/fossil.h"
#include "pc/requests.h"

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
            port->door_idles();
}

// Only ports whose line the wait watched: one without a descriptor is read.
void Fossil::lines_quiet() {
    for (const auto& port : ports_)
        if (port && port->poll_fd() >= 0)
            port->line_quiet();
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
    if (r.ah == FOSSIL_BIND_HANDLE) {  // before the port opens: the caller is on descriptor BX
        bind(r.dx, r.bx);
        return;
    }
    FossilPort* port = r.dx < port_count ? ports_[r.dx].get() : nullptr;
    if (!port || !port->is_open()) [[unlikely]] {
        port = port_for(r.dx);
        if (!port || !(port->is_open() || port->open()))
            return;
    }
    if (r.ah == FOSSIL_TRANSMIT) {  // the path every byte of output takes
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
    case FOSSIL_SET_RATE:  // the line keeps its own rate
    case FOSSIL_STATUS:
        r.ax = port.status();
        break;
    case FOSSIL_SEND_WAIT:
        r.ax = port.send_wait(r.al);
        break;
    case FOSSIL_RECEIVE:
        r.ax = port.receive();
        break;
    case FOSSIL_INIT:
        r.ax = signature;
        r.bx = 0x0514;  // revision 5, functions up to 14h
        break;
    case FOSSIL_DEINIT:
        break;
    case FOSSIL_DTR:
        port.set_dtr(r.al != 0);
        break;
    case FOSSIL_PURGE_INPUT:
        port.purge_input();
        break;
    case FOSSIL_PEEK:
        r.ax = port.peek();
        break;
    case FOSSIL_BREAK_CHECK:
        r.ax = port.break_check(r.al);
        break;
    case FOSSIL_WATCHDOG:
        port.set_watchdog(r.al == 1);
        break;
    default:
        break;
    }
}

}  // namespace pc
