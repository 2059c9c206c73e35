// Text put together in a fixed buffer, piece by piece, never past its end
// and always terminated: how reports to the sysop are written.
#pragma once

#include <cstddef>

namespace pc {

struct TextOut {
    char* out;
    std::size_t size;  // of out, at least 1
    std::size_t len = 0;
};

// Adds formatted text; what does not fit is cut off.
__attribute__((format(printf, 2, 3))) void text_add(TextOut& t, const char* format, ...);

}  // namespace pc
