// The local screen drawn on the sysop's terminal with ncurses, from video
// memory: CP437 as Unicode, the PC colours, the PC's cursor.
//
// The view runs on the terminal's alternate screen where it has one, so the
// sysop's scrollback is left alone while the door runs; when the view ends,
// the last screen is printed onto the normal screen with its colours, and
// stays there as it would on a PC. Terminals without an alternate screen
// keep the drawn screen as it is.
#pragma once

#include <cstdint>

#include "host/sysop/screen_text.h"
#include "host/sysop/viewport.h"
#include "pc/video.h"

typedef struct screen SCREEN;

namespace host {

class ScreenView {
public:
    ScreenView() = default;
    ~ScreenView();
    ScreenView(const ScreenView&) = delete;
    ScreenView& operator=(const ScreenView&) = delete;

    // Starts the view on the terminal `fd`; `term` is the terminal type, or
    // null for $TERM. Sets the character type locale to UTF-8 first. False
    // when ncurses can not run that terminal.
    bool open(int fd, const char* term = nullptr);
    bool is_open() const { return screen_ != nullptr; }

    // Draws the cells that changed since the last draw (all of them after a
    // resize) and puts the cursor where the PC's is. A terminal smaller than
    // the screen shows the status rows at its bottom and, above them, the
    // part of the screen that holds the cursor.
    void draw(const pc::Video& video);

    // Ends the view: the terminal's modes, cursor and colours as before,
    // and the last screen left readable.
    void close(const pc::Video& video);

    // The terminal's size changed; safe to call from a signal handler.
    static void note_resize();

    // What gives the terminal back in an emergency: the bytes to write,
    // whether the screen must be printed again afterwards, how wide and
    // with which colours. Valid while the view is open.
    const char* reset_sequence() const { return reset_; }
    bool uses_alternate_screen() const { return alternate_; }
    int width() const;
    BrightAs bright() const { return colours_ == Colours::sixteen ? BrightAs::colour : BrightAs::bold; }

private:
    enum class Colours { none, eight, sixteen };

    void set_up_colours();
    short pair_of(int fg, int bg) const;
    void draw_cell(int row, int col, std::uint8_t ch, std::uint8_t attr);
    void take_new_size();
    void place_cursor(const pc::Video& video);
    void build_reset_sequence();

    SCREEN* screen_ = nullptr;
    void* out_ = nullptr;  // the FILE ncurses writes to
    void* in_ = nullptr;   // the FILE ncurses would read (never read)
    int fd_ = -1;
    Colours colours_ = Colours::none;
    bool alternate_ = false;
    bool cursor_shown_ = true;
    bool all_dirty_ = true;
    int drawn_cols_ = 0, drawn_rows_ = 0;
    Viewport viewport_;
    // What the terminal shows; read only after a full draw has filled it,
    // so it is left unset: a headless door never touches its 16 KB.
    std::uint8_t drawn_[pc::Video::max_cols * pc::Video::max_rows * 2];
    char reset_[96] = {};
};

}  // namespace host
