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

// Sees every request before it is answered (tests keep a log with it).
using IntrTrace = void (*)(std::uint8_t vector, const Regs& in, void* context);

namespace vector_table {
extern Device* vectors[256];
extern IntrTrace trace_fn;
extern void* trace_context;
}  // namespace vector_table

// Issues interrupt `vector`; a vector nobody answers returns at once with
// the registers unchanged, like an IRET stub. Every byte of output is a
// request, so this stays inline: a look at the trace and one call.
inline void intr(std::uint8_t vector, Regs& r) {
    using namespace vector_table;
    if (trace_fn) [[unlikely]]
        trace_fn(vector, r, trace_context);
    if (Device* d = vectors[vector])
        d->interrupt(vector, r);
}

// Whether `device` answers `vector` and nobody sees the requests first: a
// request to it may then be answered by a direct call, which is what the
// dispatch would do anyway. Hot loops ask once and make each request so.
inline bool answers_directly(std::uint8_t vector, const Device* device) {
    using namespace vector_table;
    return !trace_fn && vectors[vector] == device;
}

void set_vector(std::uint8_t vector, Device* device);
Device* get_vector(std::uint8_t vector);

void set_intr_trace(IntrTrace trace, void* context);

}  // namespace pc
