// The interrupt vector table.
#include "pc/intr.h"

namespace pc {

namespace vector_table {
Device* vectors[256];
IntrTrace trace_fn;
void* trace_context;
}  // namespace vector_table

void set_vector(std::uint8_t vector, Device* device) { vector_table::vectors[vector] = device; }

Device* get_vector(std::uint8_t vector) { return vector_table::vectors[vector]; }

void set_intr_trace(IntrTrace trace, void* context) {
    vector_table::trace_fn = trace;
    vector_table::trace_context = context;
}

}  // namespace pc
