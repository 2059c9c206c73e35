// The text screen: video memory (two bytes a cell, character then
// attribute), the cursor of page 0, and the BIOS video services of INT 10h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/intr.h"

namespace pc {

class Video : public Device {
public:
    static constexpr int max_cols = 132;
    static constexpr int max_rows = 60;
    static constexpr std::uint16_t colour_seg = 0xB800;
    static constexpr std::uint16_t mono_seg = 0xB000;

    Video();

    // Machine settings: screen size (80 or 132 columns; 25, 43 or 50 rows)
    // and text mode (3 colour, 7 monochrome). Either clears the screen to
    // grey on black and homes the cursor.
    void set_geometry(int cols, int rows);
    void set_mode(std::uint8_t mode);
    // Whether the BIOS has the character generator service (AX = 1130h), as
    // EGA and VGA do; an older BIOS leaves the registers as they were.
    void set_char_gen(bool present) { char_gen_ = present; }
    bool char_gen() const { return char_gen_; }

    std::uint8_t mode() const { return mode_; }
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    std::uint16_t segment() const { return mode_ == 7 ? mono_seg : colour_seg; }

    // The cells, row after row; cols() * rows() * 2 bytes.
    std::uint8_t* cells() { return mem_; }
    const std::uint8_t* cells() const { return mem_; }
    std::size_t size() const { return static_cast<std::size_t>(cols_) * rows_ * 2; }
    std::uint8_t char_at(int row, int col) const { return mem_[(row * cols_ + col) * 2]; }
    std::uint8_t attr_at(int row, int col) const { return mem_[(row * cols_ + col) * 2 + 1]; }

    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }
    // Function 03h's DX: the row in DH, the column in DL.
    std::uint16_t cursor_dx() const {
        return static_cast<std::uint16_t>((row_ & 0xFF) << 8 | (col_ & 0xFF));
    }
    void set_cursor(int row, int col) {
        row_ = row;
        col_ = col;
    }

    // Scrolls the rectangle up by `lines` (0 blanks it), filling with `attr`.
    void scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right);
    // Stores one cell (no cursor movement); ignored outside the screen.
    void put_cell(int row, int col, std::uint8_t ch, std::uint8_t attr);

    // Video memory as the segment:offset address space sees it.
    std::uint8_t* far_ptr(std::uint16_t seg, std::uint16_t off);
    std::size_t far_size(std::uint16_t seg, std::uint16_t off) const;

    // INT 10h: 02h, 03h, 06h, 08h, 09h, 0Fh and AX = 1130h.
    void interrupt(std::uint8_t vector, Regs& r) override;

private:
    std::uint8_t mem_[max_cols * max_rows * 2];
    int cols_ = 80;
    int rows_ = 25;
    std::uint8_t mode_ = 3;
    bool char_gen_ = true;
    int row_ = 0;
    int col_ = 0;
};

}  // namespace pc
