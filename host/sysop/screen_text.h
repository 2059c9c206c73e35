// Video memory written out as text: plain UTF-8 lines for a screen dump, or
// lines carrying the PC colours as SGR sequences, to leave the last screen
// in the sysop's terminal. Both use a fixed buffer and write(2) only, so
// they may run in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/video.h"

namespace host {

// Collects output in a fixed buffer and hands it to write(2) when full.
class FdWriter {
public:
    explicit FdWriter(int fd) : fd_(fd) {}
    ~FdWriter() { flush(); }
    FdWriter(const FdWriter&) = delete;
    FdWriter& operator=(const FdWriter&) = delete;

    void put(const char* text, std::size_t n);
    void put(const char* text);
    void put_char(char c) { put(&c, 1); }
    void put_number(int n);
    void flush();
    // False once a write has failed.
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = true;
    std::size_t used_ = 0;
    char buf_[2048];
};

// The screen's rows as UTF-8 lines ending in "\n", trailing blanks (00h and
// 20h) trimmed. False when a write failed.
bool write_screen_plain(int fd, const pc::Video& video);

// How the PC colours are written: bright foregrounds as bold, or as the
// bright colours of a 16-colour terminal (90-97).
enum class BrightAs { bold, colour };

// The screen's rows with their colours, at most `width` columns each, every
// line ending in an attribute reset and CR LF, so it reads the same whether
// or not the terminal adds CR to LF. Trailing blanks on black are trimmed.
bool write_screen_coloured(int fd, const pc::Video& video, int width, BrightAs bright);

// PC colour order (blue 1, red 4) to ANSI and curses order (red 1, blue 4).
inline int ansi_colour(int pc_colour) {
    static constexpr int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return map[pc_colour & 7];
}

}  // namespace host
