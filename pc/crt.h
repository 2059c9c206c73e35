// The C runtime of the emulated PC: the library services that the kit uses
// besides interrupts (clock, sleep, standard output, exit, video memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace pc {

// Whether a machine has been built for the program to run on.
bool has_machine();

// The C library's time(): seconds since 1970.
std::time_t time_now();
// The BIOS timer tick count: about 18.2 a second, from a monotonic clock.
std::uint32_t bios_ticks();
// Whole-second sleep.
void sleep_seconds(unsigned seconds);
// Sleeps until time_now() shows `second`; only a caller line hanging up
// wakes it sooner. What arrives meanwhile waits to be read.
void sleep_until(std::time_t second);
// Sleeps until a caller's byte may be waiting, a line hangs up, or the
// BIOS tick count has moved on from `tick`.
void wait_for_caller_byte(std::uint32_t tick);

// Writes to DOS handle 1, a text-mode stream: "\n" reaches the console as
// CR LF. Returns the count of bytes written.
int stdout_write(const char* text, std::size_t n);
int stdout_puts(const char* text);

// What the host can tell the sysop about a caller's line (see
// Host::describe_line).
std::size_t describe_line(int port, int handle, bool problems, char* out, std::size_t size);

// Closes every stream the program opened, leaving the standard ones.
void close_files();

// Ends the process with `code` through the C library's exit.
[[noreturn]] void exit(int code);
// Ends the process with `code` from inside an exit handler.
[[noreturn]] void exit_now(int code);

// The byte at seg:off when it lies in video memory, else null.
std::uint8_t* far_ptr(std::uint16_t seg, std::uint16_t off);
// How many bytes of video memory follow far_ptr(seg, off).
std::size_t far_size(std::uint16_t seg, std::uint16_t off);

}  // namespace pc
