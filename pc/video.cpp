// Video memory and the BIOS video services, acting on the same bytes.
#include "pc/video.h"

#include <algorithm>
#include <cstring>

#include "pc/machine.h"
#include "pc/requests.h"

namespace pc {

Video::Video() { set_geometry(80, 25); }

void Video::set_geometry(int cols, int rows) {
    cols_ = std::clamp(cols, 1, max_cols);
    rows_ = std::clamp(rows, 1, max_rows);
    scroll_up(0, 0x07, 0, 0, rows_ - 1, cols_ - 1);
    set_cursor(0, 0);
}

void Video::set_mode(std::uint8_t mode) {
    mode_ = mode;
    set_geometry(cols_, rows_);
}

void Video::put_cell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
        return;
    std::uint8_t* cell = mem_ + (row * cols_ + col) * 2;
    cell[0] = ch;
    cell[1] = attr;
}

void Video::scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom,
                      int right) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, rows_ - 1);
    right = std::min(right, cols_ - 1);
    if (top > bottom || left > right)
        return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height)
        lines = height;
    std::size_t width = static_cast<std::size_t>(right - left + 1) * 2;
    for (int row = top; row + lines <= bottom; ++row)
        std::memmove(mem_ + (row * cols_ + left) * 2,
                     mem_ + ((row + lines) * cols_ + left) * 2, width);
    for (int row = bottom - lines + 1; row <= bottom; ++row) {
        std::uint8_t* cell = mem_ + (row * cols_ + left) * 2;
        for (int col = left; col <= right; ++col, cell += 2) {
            cell[0] = ' ';
            cell[1] = attr;
        }
    }
}

std::uint8_t* Video::far_ptr(std::uint16_t seg, std::uint16_t off) {
    return far_size(seg, off) ? mem_ + off : nullptr;
}

std::size_t Video::far_size(std::uint16_t seg, std::uint16_t off) const {
    if (seg != segment() || off >= size())
        return 0;
    return size() - off;
}

void Video::interrupt(std::uint8_t, Regs& r) {
    switch (r.ah) {
    case VIDEO_SET_CURSOR:  // page 0 only
        set_cursor(r.dh, r.dl);
        break;
    case VIDEO_READ_CURSOR:
        // DH row, DL column, stored as one word: the writer reads them back
        // at once, and two byte stores would stall that read.
        r.dx = cursor_dx();
        r.cx = 0x0607;  // cursor shape: the usual underline
        break;
    case VIDEO_SCROLL_UP:
        scroll_up(r.al, r.bh, r.ch, r.cl, r.dh, r.dl);
        break;
    case VIDEO_READ_CELL:
        if (row_ < rows_ && col_ < cols_) {
            r.al = char_at(row_, col_);
            r.ah = attr_at(row_, col_);
        } else {  // off the screen: a blank, not the caller's registers
            r.al = ' ';
            r.ah = 0x07;
        }
        break;
    case VIDEO_WRITE_CELLS:
        for (int i = 0; i < r.cx; ++i) {
            int pos = row_ * cols_ + col_ + i;
            if (pos >= rows_ * cols_)
                break;
            put_cell(pos / cols_, pos % cols_, r.al, r.bl);
        }
        break;
    case VIDEO_GET_MODE:  // and BH the active page
        if (has_machine())
            machine().host.screen_touched();
        r.al = mode_;
        r.ah = static_cast<std::uint8_t>(cols_);
        r.bh = 0;
        break;
    case VIDEO_CHAR_GEN:
        if (r.al == CHAR_GEN_FONT_INFO && char_gen_) {
            r.dl = static_cast<std::uint8_t>(rows_ - 1);
            r.cx = 16;  // bytes a character
        }
        break;
    default:
        break;
    }
}

}  // namespace pc
