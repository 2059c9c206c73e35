// The caller's line: requests to the serial driver, and the carrier watch.
#pragma once

#include <cstdint>

// Issues one driver request for door.com_port; nothing in a local session.
std::uint8_t fossil_call(std::uint8_t function, std::uint8_t argument);
// The line status while carrier is there (0 in a local session); ends the
// door with 105 when carrier is gone after a second's grace.
std::uint8_t carrier_check();
// Drops the line and ends the door with 105.
[[noreturn]] void door_hangup();
