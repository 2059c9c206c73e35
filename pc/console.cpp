// The ANSI console driver: a small state machine over the bytes written to
// the console, acting on the text screen of Video.
#include "pc/console.h"

#include <algorithm>

namespace pc {

namespace {

constexpr std::uint8_t ESC = 0x1B;

// ANSI colour numbers (red, green, yellow, ...) to PC ones (blue, green, cyan, ...).
constexpr std::uint8_t pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void AnsiConsole::write(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        put(static_cast<std::uint8_t>(text[i]));
}

// A character at the cursor, which then advances, wrapping at the right edge
// and scrolling the whole screen at the bottom.
void AnsiConsole::glyph(std::uint8_t ch) {
    const int rows = video_.rows(), cols = video_.cols();
    int row = video_.cursor_row(), col = video_.cursor_col();
    if (static_cast<unsigned>(row) >= static_cast<unsigned>(rows))
        row = row < 0 ? 0 : rows - 1;  // a cursor the BIOS put off the screen
    if (static_cast<unsigned>(col) >= static_cast<unsigned>(cols))
        col = col < 0 ? 0 : cols - 1;
    const std::uint8_t attr = attr_;  // read first: the cell stores could change it, as far as the compiler knows
    std::uint8_t* cell = video_.cells() + (row * cols + col) * 2;
    cell[0] = ch;
    cell[1] = attr;
    if (++col == cols) {
        col = 0;
        if (++row == rows) {
            video_.scroll_up(1, attr_, 0, 0, rows - 1, cols - 1);
            row = rows - 1;
        }
    }
    video_.set_cursor(row, col);
}

void AnsiConsole::control(std::uint8_t ch) {
    switch (state_) {
    case State::ground:
        ground_control(ch);
        break;
    case State::escape:
        if (ch == '[') {
            state_ = State::csi;
            params_[0] = 0;
            nparams_ = 0;
            length_ = 0;
            odd_ = false;
        } else if (ch != ESC) {  // not a sequence we know: the byte is text
            state_ = State::ground;
            put(ch);
        }
        break;
    case State::csi:
        csi_byte(ch);
        break;
    }
}

void AnsiConsole::ground_control(std::uint8_t ch) {
    int row = video_.cursor_row(), col = video_.cursor_col();
    switch (ch) {
    case ESC:
        state_ = State::escape;
        break;
    case '\r':
        video_.set_cursor(row, 0);
        break;
    case '\n':
        line_feed();
        break;
    case '\b':
        if (col > 0)
            video_.set_cursor(row, std::min(col, video_.cols()) - 1);
        break;
    case 0x07:
        ++bells_;
        break;
    case '\t':
        video_.set_cursor(row, std::min((col / 8 + 1) * 8, video_.cols() - 1));
        break;
    default:  // other control bytes show their glyphs
        glyph(ch);
        break;
    }
}

void AnsiConsole::line_feed() {
    const int rows = video_.rows();
    int row = video_.cursor_row() + 1;
    if (row >= rows) {
        video_.scroll_up(1, attr_, 0, 0, rows - 1, video_.cols() - 1);
        row = rows - 1;
    }
    video_.set_cursor(std::max(row, 0), video_.cursor_col());
}

// One byte after ESC [: parameters, then a final byte that acts.
void AnsiConsole::csi_byte(std::uint8_t ch) {
    if (++length_ > max_sequence) {  // runaway: give up on it
        state_ = State::ground;
        return;
    }
    if (ch >= '0' && ch <= '9') {
        if (nparams_ == 0)
            nparams_ = 1;
        std::uint16_t& p = params_[nparams_ - 1];
        p = static_cast<std::uint16_t>(std::min(p * 10 + (ch - '0'), 9999));
    } else if (ch == ';') {
        if (nparams_ == 0)
            nparams_ = 1;
        if (nparams_ < max_params)
            ++nparams_;
        params_[nparams_ - 1] = 0;
    } else if ((ch >= 0x20 && ch <= 0x2F) || (ch >= 0x3A && ch <= 0x3F)) {
        odd_ = true;  // intermediate or private marker: consumed, not acted on
    } else if (ch >= 0x40 && ch <= 0x7E) {
        state_ = State::ground;
        if (!odd_)
            dispatch(ch);
    } else if (ch == ESC) {  // a cut-off sequence: start again
        state_ = State::escape;
    } else if (ch == 0x18 || ch == 0x1A) {  // CAN, SUB: cancelled
        state_ = State::ground;
    } else if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\t' || ch == 0x07) {
        ground_control(ch);  // acts inside a sequence, as on a terminal
    } else if (ch >= 0x80) {  // cannot belong to a sequence: it is text
        state_ = State::ground;
        glyph(ch);
    }
    // other control bytes and DEL are dropped
}

int AnsiConsole::param(int i, int fallback) const {
    return i < nparams_ && params_[i] != 0 ? params_[i] : fallback;
}

void AnsiConsole::dispatch(std::uint8_t final_byte) {
    const int row = video_.cursor_row(), col = video_.cursor_col();
    switch (final_byte) {
    case 'A':
        move_to(std::min(row, video_.rows() - 1) - param(0, 1), col);
        break;
    case 'B':
        move_to(row + param(0, 1), col);
        break;
    case 'C':
        move_to(row, col + param(0, 1));
        break;
    case 'D':
        move_to(row, std::min(col, video_.cols() - 1) - param(0, 1));
        break;
    case 'H':
    case 'f':
        move_to(param(0, 1) - 1, param(1, 1) - 1);
        break;
    case 's':
        saved_row_ = row;
        saved_col_ = col;
        break;
    case 'u':
        move_to(saved_row_, saved_col_);
        break;
    case 'J':
        erase_display(param(0, 0));
        break;
    case 'K':
        erase_line(param(0, 0));
        break;
    case 'm':
        select_graphic_rendition();
        break;
    default:  // a sequence this driver does not know
        break;
    }
}

// Moves the cursor, stopping at the screen's edges.
void AnsiConsole::move_to(int row, int col) {
    video_.set_cursor(std::clamp(row, 0, video_.rows() - 1),
                      std::clamp(col, 0, video_.cols() - 1));
}

// 0: from the cursor to the end of the screen; 1: from the start to the
// cursor; 2: all of it, and the cursor goes home.
void AnsiConsole::erase_display(int how) {
    const int last_row = video_.rows() - 1, last_col = video_.cols() - 1;
    const int row = std::clamp(video_.cursor_row(), 0, last_row);
    switch (how) {
    case 0:
        erase_line(0);
        video_.scroll_up(0, attr_, row + 1, 0, last_row, last_col);
        break;
    case 1:
        video_.scroll_up(0, attr_, 0, 0, row - 1, last_col);
        erase_line(1);
        break;
    case 2:
        video_.scroll_up(0, attr_, 0, 0, last_row, last_col);
        video_.set_cursor(0, 0);
        break;
    default:
        break;
    }
}

// 0: from the cursor to the end of the row; 1: from its start to the
// cursor; 2: the whole row. The cursor stays.
void AnsiConsole::erase_line(int how) {
    const int last_col = video_.cols() - 1;
    const int row = std::clamp(video_.cursor_row(), 0, video_.rows() - 1);
    const int col = std::clamp(video_.cursor_col(), 0, last_col);
    switch (how) {
    case 0:
        video_.scroll_up(0, attr_, row, col, row, last_col);
        break;
    case 1:
        video_.scroll_up(0, attr_, row, 0, row, col);
        break;
    case 2:
        video_.scroll_up(0, attr_, row, 0, row, last_col);
        break;
    default:
        break;
    }
}

// ESC [ ... m. Bold is drawn as the bright colour; 2 (faint) and 22 give
// normal intensity back.
void AnsiConsole::select_graphic_rendition() {
    const int n = nparams_ == 0 ? 1 : nparams_;
    for (int i = 0; i < n; ++i) {
        const int code = params_[i];
        if (code == 0) {
            fg_ = 7;
            bg_ = 0;
            bold_ = blink_ = reverse_ = conceal_ = false;
        } else if (code == 1) {
            bold_ = true;
        } else if (code == 2 || code == 22) {
            bold_ = false;
        } else if (code == 5 || code == 6) {
            blink_ = true;
        } else if (code == 25) {
            blink_ = false;
        } else if (code == 7) {
            reverse_ = true;
        } else if (code == 27) {
            reverse_ = false;
        } else if (code == 8) {
            conceal_ = true;
        } else if (code == 28) {
            conceal_ = false;
        } else if (code >= 30 && code <= 37) {
            fg_ = pc_colour[code - 30];
        } else if (code == 39) {
            fg_ = 7;
        } else if (code >= 40 && code <= 47) {
            bg_ = pc_colour[code - 40];
        } else if (code == 49) {
            bg_ = 0;
        }
    }
    update_attr();
}

void AnsiConsole::update_attr() {
    std::uint8_t fore = fg_, back = bg_;
    if (reverse_)
        std::swap(fore, back);
    if (conceal_)
        fore = back;
    else if (bold_)
        fore |= 0x08;
    attr_ = static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | back << 4 | fore);
}

}  // namespace pc
