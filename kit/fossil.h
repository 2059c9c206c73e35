// The caller's line: requests to the serial driver, and the carrier watch.
#pragma once

#include <cstdint>

#include "kit/door.h"
#include "pc/intr.h"
#include "pc/requests.h"

// The driver functions the kit asks for, and the status bits it reads.
enum FossilFunction : std::uint8_t {
    FOSSIL_RECEIVE = pc::FOSSIL_RECEIVE,    // a received character (AL)
    FOSSIL_STATUS = pc::FOSSIL_STATUS,      // line status (AH) and carrier (AL bit 7)
    FOSSIL_INIT = pc::FOSSIL_INIT,          // answers 1954h when a driver is there
    FOSSIL_DEINIT = pc::FOSSIL_DEINIT,
    FOSSIL_DTR = pc::FOSSIL_DTR,            // AL 0 lowers DTR
    FOSSIL_DRAIN = 0x08,                    // done by the kit: wait until output is sent
    FOSSIL_TRANSMIT = pc::FOSSIL_TRANSMIT,  // without waiting: 1 taken, 0 buffer full
    FOSSIL_BIND_HANDLE = pc::FOSSIL_BIND_HANDLE,  // this driver's own: the line is descriptor BX
};
constexpr std::uint8_t FOSSIL_RX_WAITING = 0x01;    // status: a byte waits
constexpr std::uint8_t FOSSIL_OUTPUT_EMPTY = 0x40;  // status: all sent
constexpr std::uint8_t FOSSIL_CARRIER = 0x80;       // status: carrier detect

// Issues one driver request for door.com_port; nothing in a local session.
std::uint8_t fossil_call(std::uint8_t function, std::uint8_t argument);

// fossil_call(FOSSIL_TRANSMIT, ch): 1 when the driver took the byte, 0 when
// its buffer was full (or the session is local). Every byte of output makes
// this request, so it is built here inline rather than through the general
// call's dispatch: the same registers, AX = 0B00h + ch and DX = the port.
inline std::uint8_t fossil_transmit(std::uint8_t ch) {
    if (door.baud == 0)
        return 0;
    pc::Regs r;
    r.ax = static_cast<std::uint16_t>(FOSSIL_TRANSMIT << 8 | ch);
    r.dx = door.com_port;
    pc::intr(pc::INT_FOSSIL, r);
    return r.al;
}

// Before the port opens: tells the driver the caller is on the descriptor
// the drop file named (door.comm_handle); nothing when it named none or the
// session is local.
void fossil_bind_handle();
// The line status while carrier is there (0 in a local session); ends the
// door with 105 when carrier is gone after a second's grace.
std::uint8_t carrier_check();
// Drops the line and ends the door with 105.
[[noreturn]] void door_hangup();
