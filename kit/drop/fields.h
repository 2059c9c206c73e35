// The rules by which a drop file's lines become fields of the session
// record. No field is ever written past its end: a longer value is cut to
// what the field holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "kit/text.h"

namespace drop {

// At most max characters of text, and never more than the field holds.
void copy_text(char* field, std::size_t size, const char* text, std::size_t max);
// Cuts s to its first n characters.
void cut(char* s, std::size_t n);

// text: the line without its line end.
template <std::size_t N>
void set_text(char (&field)[N], char* line) {
    copy_text(field, N, strip_eol(line), N - 1);
}

// text cut to n: the line cut to its first n characters first.
template <std::size_t N>
void set_text_cut(char (&field)[N], char* line, std::size_t n) {
    cut(line, n);
    set_text(field, line);
}

// The line without the blanks, tabs and line ends around it: how the
// newer layouts' values are taken.
char* trim(char* line);
template <std::size_t N>
void set_trimmed(char (&field)[N], char* line) {
    copy_text(field, N, trim(line), N - 1);
}

// The C library's atol over a 32-bit long: white space, a sign, digits.
// A value beyond 32 bits is held at the nearest limit.
std::int32_t number(const char* s);
inline std::uint16_t low16(std::int32_t n) { return static_cast<std::uint16_t>(n); }
inline std::uint8_t low8(std::int32_t n) { return static_cast<std::uint8_t>(n); }
// The rate a caller on line is given when the file states none.
constexpr std::uint32_t kUnstatedRate = 38400;
// A connect rate, kept whole (never cut to 16 bits).
inline std::uint32_t rate(const char* line) { return static_cast<std::uint32_t>(number(line)); }
// True when the line starts with Y, T (TRUE) or 1, in any case.
bool yes(const char* line);

// Notes, for a report, that the file calls the session local where
// `where` says, and the rate it gives.
void mark_local(const char* where);
void note_rate(std::uint32_t rate);

// port: the number after the letters COM; COM1 is port 0.
void set_port(const char* line);
// A port given as its number alone: 1 is COM1 (port 0); 0 or less leaves
// port 0.
void set_port_number(std::int32_t n);
// minutes: the deadline that many minutes from now.
void set_minutes(const char* line);
// The deadline that many seconds from now.
void set_seconds(std::int32_t seconds);
// The node, when it is one a door can have (1 to 255).
void set_node(std::int32_t n);

// The join rule of DORINFOn.DEF: after a first name of len characters (at
// most 35), a blank when len is below 35, then at most 36 - len characters
// of the last name.
void join_name(char* field, std::size_t size, char* last_line);
template <std::size_t N>
void join(char (&field)[N], char* last_line) {
    join_name(field, N, last_line);
}

// The first-name rule: the caller's name up to its first blank.
void set_first_name();

}  // namespace drop
