// The FOSSIL driver.
#include "pc/fossil.h"

namespace pc {

Fossil::~Fossil() = default;

void Fossil::attach(int port, Line* line) {
    if (port >= 0 && port < port_count)
        lines_[port] = line;
}

Line* Fossil::line(int port) const {
    return port >= 0 && port < port_count ? lines_[port] : nullptr;
}

bool Fossil::rx_waiting() const { return false; }

int Fossil::poll_fds(int*, int) const { return 0; }

void Fossil::interrupt(std::uint8_t, Regs&) {}

}  // namespace pc
