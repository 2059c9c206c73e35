// The window writer: puts text on the local screen inside a window, wrapping
// at its right edge and scrolling it alone.
#pragma once

#include <cstdint>

void win_set(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void win_get(std::int16_t* left, std::int16_t* top, std::int16_t* right, std::int16_t* bottom);
void win_fast(std::int16_t on);
// Writes text inside the window; returns the count of bytes scanned.
std::uint16_t win_puts(const char* text);
