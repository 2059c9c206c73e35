// What the emulated PC asks of whatever runs it: the Linux host, or a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace pc {

// What one wait in the host watches. Hang-ups of the caller lines always
// end it; so may a signal, and the one who waits looks again.
struct Wait {
    bool keys = false;            // a key typed on the sysop's keyboard
    bool caller_bytes = false;    // a byte from a caller
    std::time_t second = 0;       // time_now() showing this second (0: none)
    std::uint64_t until_ms = 0;   // monotonic_ms() reaching this (0: none)
};

class Host {
public:
    virtual ~Host() = default;

    // Wall clock, seconds since 1970.
    virtual std::time_t time_now() = 0;
    // A clock that never steps back, for the BIOS tick count.
    virtual std::uint64_t monotonic_ms() = 0;
    // The same clock in microseconds, for measuring the door's own pace.
    virtual std::uint64_t monotonic_us() = 0;
    // The C library's whole-second sleep; it lasts its whole time, signals
    // or not.
    virtual void sleep_seconds(unsigned seconds) = 0;

    // The one wait: sleeps until something `what` watches may have
    // happened. What the PC already holds (a key in the BIOS buffer, a byte
    // in a receive ring) is the caller's to look at first. True when it
    // looked and its deadline passed with nothing it watches come: the
    // caller lines had nothing to read then.
    virtual bool wait(const Wait& what) = 0;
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
    // Describes, for a report to the sysop, the caller's line of `port` and
    // the descriptor `handle` the drop file named (-1 for none): lines of
    // text, each ending in a line feed, into out; with `problems`, only
    // what looks wrong there. Returns the length.
    virtual std::size_t describe_line(int /*port*/, int /*handle*/, bool /*problems*/, char* out,
                                      std::size_t size) {
        if (size > 0)
            out[0] = '\0';
        return 0;
    }
    // Closes the streams the program opened, leaving the standard ones.
    virtual void close_files() {}
    // Ends the process through the C library's exit; never returns.
    [[noreturn]] virtual void exit(int code) = 0;
    // Ends the process from inside an exit handler, where the C library's
    // exit may not be called again: gives the terminal back and leaves.
    [[noreturn]] virtual void exit_now(int code) = 0;
};

}  // namespace pc
