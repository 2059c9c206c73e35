// The FOSSIL serial driver on INT 14h: per port a receive ring and a
// transmit ring over a host line.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/fossil_port.h"
#include "pc/intr.h"
#include "pc/line.h"
#include "pc/line_source.h"
#include "pc/requests.h"

namespace pc {

class Fossil : public Device {
public:
    static constexpr int port_count = 8;
    static constexpr std::uint16_t signature = 0x1954;

    // How a port's output reaches its line: written by the request itself
    // (for lines that never make the writer wait, such as a test's), or by
    // a transmitter thread, as a UART's interrupt would.
    enum class Transmit { direct, thread };

    Fossil();
    ~Fossil() override;

    // Binds a port to a line; null leaves the port without a driver.
    void attach(int port, Line* line, Transmit how = Transmit::direct);
    Line* line(int port) const;
    // Where function 1Fh finds its lines; without one it does nothing.
    void set_line_source(LineSource* source) { source_ = source; }

    // The door is about to wait: every port sends what it can at once.
    void send_now();
    // The host's wait has just found nothing to read on the lines.
    void lines_quiet();
    // Lets every port's transmitter send what it holds before the program
    // ends, waiting `ms` at most for each, and less for a line that has
    // stopped taking any.
    void flush(int ms);

    // How many bytes the door has handed over on all ports (wraps).
    std::uint32_t accepted() const;
    // Some port has received bytes waiting to be read.
    bool rx_waiting() const;
    // The descriptors the idle wait watches; returns how many it stored.
    int poll_fds(int* fds, int max) const;

    // The open port DX when this driver answers its transmit requests
    // directly (see answers_directly), else null. Its send() is function
    // 0Bh: the door's output loop makes each character's request there.
    FossilPort* direct_port(std::uint16_t dx) {
        if (dx >= port_count || !answers_directly(INT_FOSSIL, this))
            return nullptr;
        FossilPort* port = ports_[dx].get();
        return port && port->is_open() ? port : nullptr;
    }

    // 01h-06h, 0Ah-0Ch, 10h, 14h and 1Fh of port DX; a port without a
    // line leaves the registers as they were, as if no driver were loaded.
    void interrupt(std::uint8_t vector, Regs& r) override;

private:
    struct Binding {
        Line* line = nullptr;
        Transmit how = Transmit::direct;
    };

    FossilPort* port_for(std::uint16_t dx);
    void request(FossilPort& port, Regs& r);
    void bind(int port, int handle);

    Binding lines_[port_count];
    std::unique_ptr<FossilPort> ports_[port_count];
    LineSource* source_ = nullptr;
};

}  // namespace pc
