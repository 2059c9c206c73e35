// The local screen: its mode and size, raw mode of the console, the cursor
// of page 0, writes at a given place by one of three methods, and the two
// status rows at the bottom.
#include "kit/local/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/door.h"
#include "pc/crt.h"
#include "pc/intr.h"
#include "pc/requests.h"

namespace {

constexpr std::uint8_t status_colour = 0x70;  // black on grey
constexpr std::uint16_t raw_bit = 0x0020;

char format_buf[318];

std::uint16_t stdout_info() {
    pc::Regs r;
    r.ah = pc::DOS_IOCTL;
    r.al = pc::DOS_GET;
    r.bx = 1;
    pc::intr(pc::INT_DOS, r);
    return r.dx;
}

void set_stdout_info(std::uint16_t word) {
    pc::Regs r;
    r.ah = pc::DOS_IOCTL;
    r.al = pc::DOS_SET;
    r.bx = 1;
    r.dx = word;
    pc::intr(pc::INT_DOS, r);
}

// The first cell of the screen past the last, counted from its top left; 0
// while the size is not known.
long screen_cells() {
    if (door.screen_cols <= 0 || door.screen_rows <= 0)
        return 0;
    return static_cast<long>(door.screen_cols) * door.screen_rows;
}

// The cell of (col, row), 1-based, counted from the top left: past the end
// of a row lies the start of the next.
long cell_index(long col, long row) { return (row - 1) * door.screen_cols + (col - 1); }

// Straight into video memory, with status_attr; the cursor stays. Cells
// before the screen or past its last one are not written.
std::int16_t puts_direct(std::int16_t col, std::int16_t row, const char* text) {
    std::uint8_t* mem = pc::far_ptr(door.video_seg, door.video_off);
    if (!mem)
        return 0;
    long limit = static_cast<long>(pc::far_size(door.video_seg, door.video_off) / 2);
    if (long cells = screen_cells(); cells < limit)
        limit = cells;
    long at = cell_index(col, row);
    std::int16_t stored = 0;
    for (const char* p = text; *p && at < limit; ++p, ++at) {
        if (at < 0)
            continue;
        mem[at * 2] = static_cast<std::uint8_t>(*p);
        mem[at * 2 + 1] = door.status_attr;
        ++stored;
    }
    return stored;
}

// One character at a time through the BIOS, the cursor set to each cell in
// turn and put back afterwards. A cell the cursor cannot name, or past the
// screen's last, is not written.
std::int16_t puts_bios(std::int16_t col, std::int16_t row, const char* text) {
    std::int16_t saved_col, saved_row;
    cursor_get(&saved_col, &saved_row);
    const long cells = screen_cells();
    std::int16_t written = 0;
    for (long i = 0; text[i]; ++i) {
        const long c = col + i;
        if (c > 256 || (cells && cell_index(c, row) >= cells))
            break;
        if (c < 1 || row < 1 || row > 256)
            continue;
        cursor_set(row, static_cast<std::int16_t>(c));
        pc::Regs r;
        r.ah = pc::VIDEO_WRITE_CELLS;
        r.al = static_cast<std::uint8_t>(text[i]);
        r.bh = 0;
        r.bl = door.status_attr;
        r.cx = 1;
        pc::intr(pc::INT_VIDEO, r);
        ++written;
    }
    cursor_set(saved_row, saved_col);
    return written;
}

// Through the standard output stream at (col, row); the console driver
// decides the attribute, and the cursor is put back afterwards.
std::int16_t puts_stdout(std::int16_t col, std::int16_t row, const char* text) {
    std::int16_t saved_col, saved_row;
    cursor_get(&saved_col, &saved_row);
    cursor_set(row, col);
    int n = pc::stdout_write(text, std::strlen(text));
    cursor_set(saved_row, saved_col);
    return static_cast<std::int16_t>(n);
}

}  // namespace

std::uint8_t video_mode() {
    pc::Regs r;
    r.ah = pc::VIDEO_GET_MODE;
    pc::intr(pc::INT_VIDEO, r);
    return r.al;
}

void video_setup() {
    pc::Regs r;
    r.ah = pc::VIDEO_GET_MODE;
    pc::intr(pc::INT_VIDEO, r);
    if (door.screen_cols == 0)
        door.screen_cols = r.ah;
    if (door.screen_rows == 0) {
        pc::Regs g;
        g.ah = pc::VIDEO_CHAR_GEN;
        g.al = pc::CHAR_GEN_FONT_INFO;
        g.dx = 0;
        pc::intr(pc::INT_VIDEO, g);
        // A BIOS without the service leaves DX alone; DL is the last row.
        door.screen_rows = g.dx == 0 ? 25 : static_cast<std::int16_t>(g.dx + 1);
    }
}

void console_raw() {
    pc::Regs r;
    r.ah = pc::DOS_BREAK_CHECK;
    r.al = pc::DOS_SET;
    r.dl = 0;     // Ctrl-Break checking off
    pc::intr(pc::INT_DOS, r);
    set_stdout_info(static_cast<std::uint16_t>((stdout_info() & 0x00FF) | raw_bit));
}

void console_restore() {
    set_stdout_info(static_cast<std::uint16_t>(stdout_info() & 0x00FF & ~raw_bit));
}

void cursor_set(std::int16_t row, std::int16_t col) {
    pc::Regs r;
    r.ah = pc::VIDEO_SET_CURSOR;
    r.bh = 0;
    r.dh = static_cast<std::uint8_t>(row - 1);
    r.dl = static_cast<std::uint8_t>(col - 1);
    pc::intr(pc::INT_VIDEO, r);
}

void cursor_get(std::int16_t* col, std::int16_t* row) {
    pc::Regs r;
    r.ah = pc::VIDEO_READ_CURSOR;
    r.bh = 0;
    pc::intr(pc::INT_VIDEO, r);
    *row = static_cast<std::int16_t>(r.dh + 1);
    *col = static_cast<std::int16_t>(r.dl + 1);
}

std::int16_t local_puts_at(std::int16_t col, std::int16_t row, const char* text) {
    switch (door.local_method) {
    case 0:
        return puts_direct(col, row, text);
    case 1:
        return puts_bios(col, row, text);
    default:
        return puts_stdout(col, row, text);
    }
}

std::int16_t local_printf_at(std::int16_t col, std::int16_t row, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::vsnprintf(format_buf, sizeof format_buf, fmt, args);
    va_end(args);
    return local_puts_at(col, row, format_buf);
}

void status_clear() {
    static const char blanks[] =
        "                                                                               ";
    static_assert(sizeof blanks == 80);
    std::int16_t col, row;
    cursor_get(&col, &row);
    door.status_attr = status_colour;
    local_puts_at(1, static_cast<std::int16_t>(door.screen_rows - 1), blanks);
    local_puts_at(1, door.screen_rows, blanks);
    cursor_set(row, col);
}

void status_draw(std::time_t now) {
    std::int16_t col, row;
    cursor_get(&col, &row);
    door.status_attr = status_colour;
    const std::int16_t first = static_cast<std::int16_t>(door.screen_rows - 1);
    const std::int16_t second = door.screen_rows;
    local_printf_at(1, first, "%s of %s at %lu", door.caller_name, door.location,
                    static_cast<unsigned long>(door.baud));
    const long minutes = static_cast<long>((door.time_end - now) / 60);
    local_printf_at(1, second, "Security: %d  Time: %-5ld mins", door.security, minutes);
    if (door.ansi)
        local_printf_at(static_cast<std::int16_t>(door.screen_cols / 2 - 3), second, "(ANSI)");
    const auto name_len = static_cast<std::int16_t>(std::strlen(door.program_name));
    local_printf_at(static_cast<std::int16_t>(door.screen_cols - (name_len + 1)), second, "%s ",
                    door.program_name);
    cursor_set(row, col);
}
