// Text put together in a fixed buffer.
#include "pc/text_out.h"

#include <cstdarg>
#include <cstdio>

namespace pc {

void text_add(TextOut& t, const char* format, ...) {
    if (t.len + 1 >= t.size)
        return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(t.out + t.len, t.size - t.len, format, args);
    va_end(args);
    if (n > 0)
        t.len = t.len + static_cast<std::size_t>(n) < t.size ? t.len + static_cast<std::size_t>(n) : t.size - 1;
}

}  // namespace pc
