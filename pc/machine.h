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
};

// The machine the program runs on.
Machine& machine();

}  // namespace pc
