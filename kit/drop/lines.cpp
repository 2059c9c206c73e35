// The shared line buffer of the newer layouts.
#include "kit/drop/lines.h"

#include "kit/drop/fields.h"
#include "kit/drop/text_file.h"

namespace drop {

namespace {
char text[kMaxLines][kWorkSize];
char past_end[1];
int count = 0;
}  // namespace

bool read_lines(const char* name) {
    count = 0;
    TextFile t;
    if (!open_text(t, name))
        return false;
    while (count < kMaxLines && text_line(text[count], kWorkSize, t))
        ++count;
    close_text(t);
    return true;
}

int line_count() { return count; }

char* line(int n) {
    if (n < 1 || n > count) {
        past_end[0] = '\0';
        return past_end;
    }
    return text[n - 1];
}

void each_line(void (*store)(int n, char* text)) {
    for (int n = 1; n <= count; ++n)
        store(n, text[n - 1]);
}

std::uint16_t screen_side(const char* text) {
    std::int32_t n = number(text);
    return n >= 1 && n <= 65535 ? static_cast<std::uint16_t>(n) : 0;
}

}  // namespace drop
