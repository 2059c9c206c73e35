// CP437 and UTF-8, both ways.
#include "host/line/utf8_stage.h"

#include "host/cp437.h"

namespace host {

namespace {
constexpr std::uint8_t ESC = 0x1B, DEL = 0x7F, BS = 0x08;
constexpr char clear_screen[] = "\x1b[2J";
constexpr std::uint8_t home[] = {ESC, '[', 'H'};
}  // namespace

// Control bytes and ASCII pass as they are; only bytes 80h-FFh change.
std::size_t Utf8Stage::encode(const std::uint8_t* data, std::size_t n, std::uint8_t* out) {
    std::size_t len = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = data[i];
        if (b < 0x80) {
            out[len++] = b;
        } else {
            char utf8[4];
            std::size_t k = cp437_to_utf8(b, utf8);
            for (std::size_t j = 0; j < k; ++j)
                out[len++] = static_cast<std::uint8_t>(utf8[j]);
        }
        if (b == static_cast<std::uint8_t>(clear_screen[clear_matched_])) {
            if (++clear_matched_ == 4) {
                for (std::uint8_t h : home)
                    out[len++] = h;
                clear_matched_ = 0;
            }
        } else {
            clear_matched_ = b == ESC ? 1 : 0;
        }
    }
    return len;
}

std::size_t Utf8Stage::decode(std::uint8_t* buf, std::size_t n) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = buf[i];
        std::uint8_t ch;
        if (reader_.busy() && reader_.add(b, &ch)) {
            if (ch)
                buf[out++] = ch;
        } else if (b < 0x80) {
            buf[out++] = b == DEL ? BS : b;
        } else {
            reader_.start(b);  // a byte that cannot begin a character is dropped
        }
    }
    return out;
}

}  // namespace host
