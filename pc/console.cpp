// The ANSI console driver.
#include "pc/console.h"

namespace pc {

void AnsiConsole::put(std::uint8_t ch) {
    int row = video_.cursor_row(), col = video_.cursor_col();
    video_.put_cell(row, col, ch, attr_);
    video_.set_cursor(row, col + 1);
}

void AnsiConsole::write(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        put(static_cast<std::uint8_t>(text[i]));
}

}  // namespace pc
