// The interrupt vector table.
#include "pc/intr.h"

namespace pc {

namespace {
Device* vectors[256];
IntrTrace trace_fn;
void* trace_context;
}  // namespace

void intr(std::uint8_t vector, Regs& r) {
    if (trace_fn)
        trace_fn(vector, r, trace_context);
    if (Device* d = vectors[vector])
        d->interrupt(vector, r);
}

void set_vector(std::uint8_t vector, Device* device) { vectors[vector] = device; }

Device* get_vector(std::uint8_t vector) { return vectors[vector]; }

void set_intr_trace(IntrTrace trace, void* context) {
    trace_fn = trace;
    trace_context = context;
}

}  // namespace pc
