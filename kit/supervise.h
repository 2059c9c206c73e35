// Time supervision: the tick, the inactivity and time-up exits, and a wait
// that keeps watching carrier.
#pragma once

#include <cstdint>
#include <ctime>

// Reads the clock, warns, re-arms, ends an expired session, repaints the
// status line once a second; returns the time it read.
std::time_t time_check();
[[noreturn]] void kbd_timeout_exit();
[[noreturn]] void time_up_exit();
void door_delay(std::uint8_t seconds);
