// What the emulated PC asks of whatever runs it: the Linux host, or a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace pc {

class Host {
public:
    virtual ~Host() = default;

    // Wall clock, seconds since 1970.
    virtual std::time_t time_now() = 0;
    // A clock that never steps back, for the BIOS tick count.
    virtual std::uint64_t monotonic_ms() = 0;
    // The C library's whole-second sleep.
    virtual void sleep_seconds(unsigned seconds) = 0;

    // The idle call: returns when a key or a caller byte may be waiting, a
    // line hung up, or the clock has reached its next whole second.
    virtual void idle() = 0;
    // Moves keys the sysop has typed into the BIOS buffer, without waiting.
    virtual void poll_keyboard() {}

    // The window writer is about to write: a view of the screen may redraw
    // now if its own pace allows (it is called once a text, not a byte).
    virtual void screen_touched() {}
    // Sees what the program wrote to its standard output.
    virtual void stdout_written(const char* /*text*/, std::size_t /*n*/) {}
    // The next text on standard output is put somewhere else on the screen
    // than where the last one ended: the cursor was moved in between, as a
    // positioned write moves it.
    virtual void stdout_moved() {}
    // Closes the streams the program opened, leaving the standard ones.
    virtual void close_files() {}
    // Ends the process through the C library's exit; never returns.
    [[noreturn]] virtual void exit(int code) = 0;
    // Ends the process from inside an exit handler, where the C library's
    // exit may not be called again: gives the terminal back and leaves.
    [[noreturn]] virtual void exit_now(int code) = 0;
};

}  // namespace pc
