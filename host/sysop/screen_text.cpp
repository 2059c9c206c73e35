// Video memory as text, written with nothing but write(2).
#include "host/sysop/screen_text.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "host/cp437.h"

namespace host {

void FdWriter::put(const char* text, std::size_t n) {
    while (n > 0) {
        if (used_ == sizeof buf_)
            flush();
        std::size_t room = sizeof buf_ - used_;
        std::size_t take = n < room ? n : room;
        std::memcpy(buf_ + used_, text, take);
        used_ += take;
        text += take;
        n -= take;
    }
}

void FdWriter::put(const char* text) { put(text, std::strlen(text)); }

void FdWriter::put_number(int n) {
    char digits[12];
    int len = 0;
    unsigned u = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
        digits[len++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u > 0);
    if (n < 0)
        put_char('-');
    while (len > 0)
        put_char(digits[--len]);
}

void FdWriter::flush() {
    std::size_t done = 0;
    while (ok_ && done < used_) {
        ssize_t n = ::write(fd_, buf_ + done, used_ - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok_ = false;
        else
            done += static_cast<std::size_t>(n);
    }
    used_ = 0;
}

namespace {

bool is_blank(std::uint8_t ch) { return ch == 0x00 || ch == ' '; }

void put_cell_char(FdWriter& out, std::uint8_t ch) {
    char utf8[4];
    out.put(utf8, cp437_to_utf8(ch, utf8));
}

// SGR for one PC attribute: reset, then bright, foreground and background.
void put_attribute(FdWriter& out, std::uint8_t attr, BrightAs bright) {
    int fg = attr & 0x0F, bg = attr >> 4 & 0x07;  // the blink bit is ignored
    out.put("\x1b[0;");
    if (fg >= 8 && bright == BrightAs::bold)
        out.put("1;");
    out.put_number((fg >= 8 && bright == BrightAs::colour ? 90 : 30) + ansi_colour(fg));
    out.put_char(';');
    out.put_number(40 + ansi_colour(bg));
    out.put_char('m');
}

}  // namespace

bool write_screen_plain(int fd, const pc::Video& video) {
    FdWriter out(fd);
    for (int row = 0; row < video.rows(); ++row) {
        int end = video.cols();
        while (end > 0 && is_blank(video.char_at(row, end - 1)))
            --end;
        for (int col = 0; col < end; ++col)
            put_cell_char(out, is_blank(video.char_at(row, col)) ? ' ' : video.char_at(row, col));
        out.put_char('\n');
    }
    out.flush();
    return out.ok();
}

bool write_screen_coloured(int fd, const pc::Video& video, int width, BrightAs bright) {
    FdWriter out(fd);
    int cols = width < video.cols() ? width : video.cols();
    for (int row = 0; row < video.rows(); ++row) {
        int end = cols;
        while (end > 0 && is_blank(video.char_at(row, end - 1)) &&
               (video.attr_at(row, end - 1) & 0x70) == 0)
            --end;
        int last_attr = -1;
        for (int col = 0; col < end; ++col) {
            std::uint8_t attr = video.attr_at(row, col) & 0x7F;
            if (attr != last_attr)
                put_attribute(out, attr, bright);
            last_attr = attr;
            put_cell_char(out, is_blank(video.char_at(row, col)) ? ' ' : video.char_at(row, col));
        }
        out.put("\x1b[0m\r\n");
    }
    out.flush();
    return out.ok();
}

}  // namespace host
