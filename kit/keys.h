// Key input from the sysop's keyboard and the caller, the sysop's hot keys,
// and the pause for Enter.
#pragma once

#include <cstdint>

// The next key from either side (never 0); extended keys have bit 7 set.
std::uint8_t door_getkey();
// 1 when a key waits on either side, else 0; takes nothing.
int door_keypressed();
// Decodes a caller's sequence that began with `first` (0 or ESC); 0 when
// unknown or broken.
std::uint8_t remote_escape(std::uint8_t first);
// Carries out a sysop hot key; returns 0.
std::uint8_t sysop_key(std::uint8_t scan);
// Carries out an Alt-X or Alt-H that waits anywhere among the sysop's keys,
// for loops that wait on the caller and read no keys; every other key
// stays where it was.
void sysop_ending_keys();
void door_pause();
