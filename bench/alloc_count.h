// Counts heap allocations of the whole process (malloc, calloc, realloc,
// the aligned forms, and operator new, which ends in malloc) while counting
// is on; notes where the first few came from.
#pragma once

namespace bench {

void alloc_counting(bool on);
long alloc_count();
// Prints the callers of the first allocations counted, for a look with
// addr2line.
void alloc_print_sites();

}  // namespace bench
