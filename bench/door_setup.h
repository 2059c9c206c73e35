// A door session inside the benchmark process: the emulated PC over the
// Linux host (headless: no view of the local screen), COM1 bound to one end
// of a socket with a transmitter thread, started by door_init from a
// DOOR.SYS that says 38400 bps with ANSI.
#pragma once

#include <memory>

#include "host/linux_host.h"
#include "bench/counting_line.h"
#include "pc/machine.h"

namespace bench {

class InProcessDoor {
public:
    // Works in a fresh temporary directory (the drop file, any log).
    explicit InProcessDoor(int door_fd);
    ~InProcessDoor();
    InProcessDoor(const InProcessDoor&) = delete;
    InProcessDoor& operator=(const InProcessDoor&) = delete;

    // Writes the transmitter has made to the caller's line so far.
    long line_writes() const { return line_->writes(); }

private:
    // In this order: the machine (and its transmitter thread) goes before
    // the line it writes to.
    host::LinuxHost host_;
    std::unique_ptr<CountingLine> line_;
    pc::Machine machine_{host_};
};

}  // namespace bench
