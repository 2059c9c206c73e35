// Wiring of the emulated PC, and the C runtime services over it.
#include "pc/machine.h"

#include <cstdlib>
#include <cstring>

#include "pc/crt.h"
#include "pc/requests.h"

namespace pc {

namespace {
Machine* current;
}

Machine::Machine(Host& h) : host(h) {
    set_vector(INT_VIDEO, &video);
    set_vector(INT_FOSSIL, &fossil);
    set_vector(INT_KEYBOARD, &keyboard);
    set_vector(INT_DOS, &dos);
    set_vector(INT_DOS_IDLE, &dos);
    set_vector(INT_FAST_CONSOLE, &dos);
    current = this;
}

Machine::~Machine() {
    for (int v = 0; v < 256; ++v)
        set_vector(static_cast<std::uint8_t>(v), nullptr);
    if (current == this)
        current = nullptr;
}

void Machine::wait(const Wait& what) {
    if ((what.keys && keyboard.has_key()) || (what.caller_bytes && fossil.rx_waiting()))
        return;
    fossil.send_now();  // what the program handed over goes before it sleeps
    if (host.wait(what) && what.caller_bytes)
        fossil.lines_quiet();
}

void Machine::wait_for_input(bool keys, bool caller_bytes) {
    Wait what;
    what.keys = keys;
    what.caller_bytes = caller_bytes;
    what.second = host.time_now() + 1;
    wait(what);
}

Machine& machine() { return *current; }

bool has_machine() { return current != nullptr; }

std::time_t time_now() { return current->host.time_now(); }

namespace {
// The PC timer runs at 1193182 Hz / 65536, about 18.2065 ticks a second.
std::uint64_t ticks_at(std::uint64_t ms) { return ms * 1193182 / 65536000; }
// The first millisecond of tick `tick`.
std::uint64_t tick_start_ms(std::uint64_t tick) { return (tick * 65536000 + 1193181) / 1193182; }
}  // namespace

std::uint32_t bios_ticks() {
    return static_cast<std::uint32_t>(ticks_at(current->host.monotonic_ms()));
}

void sleep_seconds(unsigned seconds) { current->host.sleep_seconds(seconds); }

void sleep_until(std::time_t second) {
    Wait what;
    what.second = second;
    current->wait(what);
}

void wait_for_caller_byte(std::uint32_t tick) {
    std::uint64_t now = ticks_at(current->host.monotonic_ms());
    if (static_cast<std::uint32_t>(now) != tick)
        return;
    Wait what;
    what.caller_bytes = true;
    what.until_ms = tick_start_ms(now + 1);
    current->wait(what);
}

int stdout_write(const char* text, std::size_t n) {
    return current->dos.write_stdout(text, n);
}

int stdout_puts(const char* text) { return stdout_write(text, std::strlen(text)); }

void close_files() { current->host.close_files(); }

std::size_t describe_line(int port, int handle, bool problems, char* out, std::size_t size) {
    return current->host.describe_line(port, handle, problems, out, size);
}

void exit(int code) {
    current->host.exit(code);
    std::abort();  // a host whose exit returned is broken
}

void exit_now(int code) {
    current->host.exit_now(code);
    std::abort();
}

std::uint8_t* far_ptr(std::uint16_t seg, std::uint16_t off) {
    return current->video.far_ptr(seg, off);
}

std::size_t far_size(std::uint16_t seg, std::uint16_t off) {
    return current->video.far_size(seg, off);
}

}  // namespace pc
