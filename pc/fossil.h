// The FOSSIL serial driver on INT 14h: per port a receive ring and a
// transmit ring over a host line.
#pragma once

#include <cstdint>

#include "pc/intr.h"
#include "pc/line.h"

namespace pc {

class Fossil : public Device {
public:
    static constexpr int port_count = 8;

    ~Fossil() override;

    // Binds a port to a line; null leaves the port without a driver.
    void attach(int port, Line* line);
    Line* line(int port) const;

    // Some port has received bytes waiting to be read.
    bool rx_waiting() const;
    // The descriptors the idle wait watches; returns how many it stored.
    int poll_fds(int* fds, int max) const;

    void interrupt(std::uint8_t vector, Regs& r) override;

private:
    Line* lines_[port_count] = {};
};

}  // namespace pc
