// A broken rule is a crash, with its name.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_targets.h"

void fuzz_expect(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "fuzz: broken: %s\n", what);
    std::abort();
}
