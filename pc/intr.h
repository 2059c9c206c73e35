// Software interrupts: the only way the kit reaches BIOS, DOS and drivers.
#pragma once

#include <cstdint>

#include "pc/regs.h"

namespace pc {

// Something that answers one or more interrupt vectors.
class Device {
public:
    virtual ~Device() = default;
    virtual void interrupt(std::uint8_t vector, Regs& r) = 0;
};

// Issues interrupt `vector`; a vector nobody answers returns at once with
// the registers unchanged, like an IRET stub.
void intr(std::uint8_t vector, Regs& r);

void set_vector(std::uint8_t vector, Device* device);
Device* get_vector(std::uint8_t vector);

// Sees every request before it is answered (tests keep a log with it).
using IntrTrace = void (*)(std::uint8_t vector, const Regs& in, void* context);
void set_intr_trace(IntrTrace trace, void* context);

}  // namespace pc
