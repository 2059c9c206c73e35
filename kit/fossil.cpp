// The caller's line: requests to the FOSSIL driver on INT 14h, and the
// carrier watch that every waiting loop calls.
#include "kit/fossil.h"

#include "kit/door.h"
#include "kit/held_output.h"
#include "pc/crt.h"
#include "pc/intr.h"

namespace {

constexpr std::uint16_t FOSSIL_SIGNATURE = 0x1954;

// Functions whose argument travels in AL.
bool takes_argument(std::uint8_t function) {
    return function == pc::FOSSIL_SEND_WAIT || function == pc::FOSSIL_DTR ||
           function == pc::FOSSIL_TRANSMIT || function == pc::FOSSIL_BREAK_CHECK ||
           function == pc::FOSSIL_WATCHDOG;
}

// One request for door.com_port, in a fresh register block.
void request(pc::Regs& r, std::uint8_t function, std::uint8_t argument) {
    r.ax = static_cast<std::uint16_t>(function << 8 | (takes_argument(function) ? argument : 0));
    r.dx = door.com_port;
    pc::intr(pc::INT_FOSSIL, r);
}

std::uint8_t status_ah() {
    pc::Regs r;
    request(r, FOSSIL_STATUS, 0);
    return r.ah;
}

// Function 08h: wait, watching carrier, until the driver's output is empty
// (or, for an ending door, until its grace is over).
void drain_output() {
    for (;;) {
        carrier_check();
        if (status_ah() & FOSSIL_OUTPUT_EMPTY)
            return;
        if (!output_held())
            return;
    }
}

}  // namespace

std::uint8_t fossil_call(std::uint8_t function, std::uint8_t argument) {
    if (door.baud == 0)
        return 0;
    if (function == FOSSIL_DRAIN) {
        drain_output();
        return 0;
    }
    if (function == FOSSIL_TRANSMIT)
        return fossil_transmit(argument);
    pc::Regs r;
    request(r, function, argument);
    switch (function) {
    case FOSSIL_INIT:
        if (r.ax != FOSSIL_SIGNATURE) {
            pc::stdout_puts("\nFossil not responding...RTFM.\n");
            door_exit(EXIT_NO_FOSSIL);
        }
        return 0;
    case FOSSIL_STATUS:
        return static_cast<std::uint8_t>((r.ah & ~FOSSIL_CARRIER) | (r.al & FOSSIL_CARRIER));
    case FOSSIL_RECEIVE:
        return r.al;
    default:
        return 0;
    }
}

void fossil_bind_handle() {
    if (door.baud == 0 || door.comm_handle < 0 || door.comm_handle > 0xFFFF)
        return;
    pc::Regs r;
    r.bx = static_cast<std::uint16_t>(door.comm_handle);
    request(r, FOSSIL_BIND_HANDLE, 0);
}

std::uint8_t carrier_check() {
    if (door.baud == 0)
        return 0;
    pc::Regs r;
    request(r, FOSSIL_STATUS, 0);
    if (r.al & FOSSIL_CARRIER)
        return r.ah;
    pc::sleep_seconds(1);
    r = pc::Regs();
    request(r, FOSSIL_STATUS, 0);
    if (r.al & FOSSIL_CARRIER)
        return r.ah;
    fossil_call(FOSSIL_DTR, 0);
    door.baud = 0;
    pc::stdout_puts("\n\x04 Lost carrier...\n");
    door_exit(EXIT_LOST_CARRIER);
}

void door_hangup() {
    fossil_call(FOSSIL_DTR, 0);
    door_exit(EXIT_LOST_CARRIER);
}
