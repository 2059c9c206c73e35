// The console driver behind all console output: an ANSI interpreter over the
// text screen, as a DOS console driver with ANSI support would be.
//
// It acts on CR, LF, BS, BEL and TAB; on ESC [ n A/B/C/D (cursor moves),
// ESC [ r;c H and f (position), ESC [ s and u (save, restore), ESC [ n J and
// ESC [ n K (erase; 2 J also homes the cursor) and ESC [ ... m (colours). Text
// wraps at the right edge and the whole screen scrolls at the bottom. Any
// other sequence is consumed without effect; a broken one ends at the next
// byte that cannot belong to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/video.h"

namespace pc {

class AnsiConsole {
public:
    explicit AnsiConsole(Video& video) : video_(video) {}

    // One byte of console output.
    void put(std::uint8_t ch) {
        if (state_ == State::ground && ch >= 0x20 && ch != 0x7F)
            glyph(ch);
        else
            control(ch);
    }
    void write(const char* text, std::size_t n);

    // The attribute that new characters get.
    std::uint8_t attr() const { return attr_; }
    // How often BEL has sounded.
    unsigned bells() const { return bells_; }

private:
    enum class State : std::uint8_t { ground, escape, csi };
    static constexpr int max_params = 16;
    static constexpr int max_sequence = 64;  // longer ones are dropped

    void glyph(std::uint8_t ch);
    void control(std::uint8_t ch);
    void ground_control(std::uint8_t ch);
    void csi_byte(std::uint8_t ch);
    void dispatch(std::uint8_t final_byte);

    void line_feed();
    void move_to(int row, int col);
    void erase_display(int how);
    void erase_line(int how);
    void select_graphic_rendition();
    void update_attr();
    int param(int i, int fallback) const;

    Video& video_;
    State state_ = State::ground;
    std::uint8_t attr_ = 0x07;

    // Graphic rendition, from which attr_ is made.
    std::uint8_t fg_ = 7, bg_ = 0;
    bool bold_ = false, blink_ = false, reverse_ = false, conceal_ = false;

    // The sequence being read.
    std::uint16_t params_[max_params] = {};
    int nparams_ = 0;
    int length_ = 0;
    bool odd_ = false;  // private marker or intermediate byte: not ours

    int saved_row_ = 0, saved_col_ = 0;
    unsigned bells_ = 0;
};

}  // namespace pc
