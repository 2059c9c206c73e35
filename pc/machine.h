// The emulated PC: its devices, wired to the interrupt vectors, over a host.
#pragma once

#include "pc/console.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/fossil.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/video.h"

namespace pc {

class Machine {
public:
    // Installs the devices' vectors; the machine is current until destroyed.
    explicit Machine(Host& host);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host;
    Video video;
    AnsiConsole console{video};
    Keyboard keyboard;
    Fossil fossil;
    Dos dos{*this};

    // Waits in the host for what `what` watches; returns at once when it is
    // already here (a key in the BIOS buffer, a byte in a receive ring).
    void wait(const Wait& what);
    // Waits for a key or a caller's byte, as the flags say, or for the
    // clock's next second: all that a waiting program watches counts whole
    // seconds.
    void wait_for_input(bool keys, bool caller_bytes);
};

// The machine the program runs on.
Machine& machine();

}  // namespace pc
