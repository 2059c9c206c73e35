// The local screen: video mode and size, raw mode, the cursor, positioned
// writes and the status line. Rows and columns count from 1.
#pragma once

#include <cstdint>
#include <ctime>

std::uint8_t video_mode();
void video_setup();
void console_raw();
void console_restore();
void cursor_set(std::int16_t row, std::int16_t col);
void cursor_get(std::int16_t* col, std::int16_t* row);
std::int16_t local_puts_at(std::int16_t col, std::int16_t row, const char* text);
std::int16_t local_printf_at(std::int16_t col, std::int16_t row, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
void status_clear();
void status_draw(std::time_t now);
