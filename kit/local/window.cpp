// The window writer. Every character goes to DOS console output one byte at
// a time; the console driver acts on colours and cursor moves, and this
// module keeps the cursor inside the window and acts on four erase
// sequences itself, confined to the window. It keeps no cursor of its own:
// the BIOS cursor of win_page is the one cursor.
#include "kit/local/window.h"

#include <cstddef>

#include "pc/crt.h"
#include "pc/intr.h"
#include "pc/machine.h"
#include "pc/requests.h"

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::size_t scan_limit = 65536;  // a 16-bit offset comes round

std::uint8_t win_page = 0;
std::uint8_t win_top = 0;
std::uint8_t win_left = 0;
std::uint8_t win_bottom = 23;
std::uint8_t win_right = 79;
std::uint8_t win_fast_output = 1;

struct Pos {
    std::uint8_t row, col;
};

// The devices that answer the two requests each character makes (the
// cursor read and the console output), while one win_puts runs and they
// answer directly (see pc::answers_directly); null sends the requests
// through their vectors.
pc::Video* direct_video = nullptr;
pc::Dos* direct_dos = nullptr;

void find_direct_devices() {
    if (!pc::has_machine())
        return;
    pc::Machine& m = pc::machine();
    if (pc::answers_directly(pc::INT_VIDEO, &m.video))
        direct_video = &m.video;
    if (pc::answers_directly(win_fast_output ? pc::INT_FAST_CONSOLE : pc::INT_DOS, &m.dos))
        direct_dos = &m.dos;
}

void video(pc::Regs& r) { pc::intr(pc::INT_VIDEO, r); }

Pos cursor_read() {
    if (direct_video) {
        std::uint16_t dx = direct_video->cursor_dx();
        return {static_cast<std::uint8_t>(dx >> 8), static_cast<std::uint8_t>(dx & 0xFF)};
    }
    pc::Regs r;
    r.ah = pc::VIDEO_READ_CURSOR;
    r.bh = win_page;
    video(r);
    return {r.dh, r.dl};
}

void cursor_move(std::uint8_t row, std::uint8_t col) {
    pc::Regs r;
    r.ah = pc::VIDEO_SET_CURSOR;
    r.bh = win_page;
    r.dh = row;
    r.dl = col;
    video(r);
}

// The attribute of the cell under the cursor.
std::uint8_t attr_read() {
    pc::Regs r;
    r.ah = pc::VIDEO_READ_CELL;
    r.bh = win_page;
    video(r);
    return r.ah;
}

// Scrolls a rectangle up by `lines`, or blanks it when `lines` is 0.
void scroll_up(std::uint8_t lines, std::uint8_t attr, Pos from, Pos to) {
    pc::Regs r;
    r.ah = pc::VIDEO_SCROLL_UP;
    r.al = lines;
    r.bh = attr;
    r.ch = from.row;
    r.cl = from.col;
    r.dh = to.row;
    r.dl = to.col;
    video(r);
}

// Scrolls the window alone up one line; the new bottom line is blank in the
// attribute of the bottom-left cell.
void win_scroll() {
    cursor_move(win_bottom, win_left);
    scroll_up(1, attr_read(), {win_top, win_left}, {win_bottom, win_right});
    cursor_move(win_bottom, win_left);
}

// Moves a cursor that stands outside the window back in: past the right
// edge it wraps to the next row, below the bottom the window scrolls one line.
[[gnu::noinline]] Pos bring_in(Pos p) {
    if (p.col < win_left) {
        p.col = win_left;
        cursor_move(p.row, p.col);
    } else if (p.col > win_right) {
        p = {static_cast<std::uint8_t>(p.row + 1), win_left};
        cursor_move(p.row, p.col);
    }
    if (p.row < win_top) {
        p.row = win_top;
        cursor_move(p.row, p.col);
    } else if (p.row > win_bottom) {
        win_scroll();
        p.row = win_bottom;
        cursor_move(p.row, p.col);
    }
    return p;
}

// Keeps the cursor inside the window; returns where it stands afterwards.
// It nearly always is inside already, so that case stays short.
Pos win_clamp() {
    Pos p = cursor_read();
    if (p.col >= win_left && p.col <= win_right && p.row >= win_top && p.row <= win_bottom)
        return p;
    return bring_in(p);
}

// ESC [ 2 J: blanks the window and puts the cursor at its top left.
void clear_window() {
    cursor_move(win_bottom, win_left);
    scroll_up(0, attr_read(), {win_top, win_left}, {win_bottom, win_right});
    cursor_move(win_top, win_left);
}

// Blanks the rectangle from `from` to `to` in the attribute under the
// cursor, which does not move.
void blank(Pos from, Pos to) { scroll_up(0, attr_read(), from, to); }

// The length of the erase sequence at text[i] after acting on it, or 0 when
// there is none. A byte is looked at only when those before it matched, and
// a sequence counts only when it lies wholly within the scan limit.
std::size_t erase_sequence(const unsigned char* text, std::size_t i, Pos at) {
    if (text[i] != ESC || i + 3 > scan_limit || text[i + 1] != '[')
        return 0;
    switch (text[i + 2]) {
    case 'K':
        blank({at.row, win_left}, {at.row, win_right});
        return 3;
    case 'k':
        blank(at, {at.row, win_right});
        return 3;
    case '2':
        if (i + 4 > scan_limit)
            return 0;
        if (text[i + 3] == 'J') {
            clear_window();
            return 4;
        }
        if (text[i + 3] == 'j') {
            blank(at, {win_bottom, win_right});
            return 4;
        }
        return 0;
    default:
        return 0;
    }
}

void put_char(std::uint8_t ch) {
    if (direct_dos) {
        direct_dos->display(ch);
        return;
    }
    pc::Regs r;
    if (win_fast_output) {
        r.al = ch;
        pc::intr(pc::INT_FAST_CONSOLE, r);
    } else {
        r.ah = pc::DOS_DISPLAY_OUTPUT;
        r.dl = ch;
        pc::intr(pc::INT_DOS, r);
    }
}

}  // namespace

void win_set(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    win_left = static_cast<std::uint8_t>(left);
    win_top = static_cast<std::uint8_t>(top);
    win_right = static_cast<std::uint8_t>(right);
    win_bottom = static_cast<std::uint8_t>(bottom);
}

void win_get(std::int16_t* left, std::int16_t* top, std::int16_t* right, std::int16_t* bottom) {
    *left = win_left;
    *top = win_top;
    *right = win_right;
    *bottom = win_bottom;
}

void win_fast(std::int16_t on) { win_fast_output = static_cast<std::uint8_t>(on); }

std::uint16_t win_puts(const char* text) {
    pc::Regs r;
    r.ah = pc::VIDEO_GET_MODE;
    video(r);
    win_page = r.bh;
    find_direct_devices();

    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < scan_limit) {
        Pos at = win_clamp();
        if (std::size_t n = erase_sequence(p, i, at)) {
            i += n;
            continue;
        }
        if (p[i] == 0)
            break;
        put_char(p[i]);
        if (++i == scan_limit || p[i] == 0)
            break;
    }
    win_clamp();
    direct_video = nullptr;
    direct_dos = nullptr;
    return static_cast<std::uint16_t>(i);
}
