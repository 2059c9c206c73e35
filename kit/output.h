// Output to the caller and the local screen: text, characters, colours and
// the screen clear.
#pragma once

#include <cstdint>

extern const char* const fg_codes[16];
extern const char* const bg_codes[8];

void door_puts(const char* text);
void door_putc(char ch);
int door_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void remote_puts(const char* text);
void remote_putc(char ch);
void door_fg(std::int16_t colour);
void door_bg(std::int16_t colour);
void door_cls();
