#include "host/utf8_reader.h"

#include "host/cp437.h"

namespace host {

bool Utf8Reader::start(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        more_ = 1;
        code_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        more_ = 2;
        code_ = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        more_ = 3;
        code_ = byte & 0x07;
    } else {
        more_ = 0;
        return false;
    }
    length_ = more_;
    return true;
}

bool Utf8Reader::add(std::uint8_t byte, std::uint8_t* ch) {
    *ch = 0;
    if ((byte & 0xC0) != 0x80) {
        more_ = 0;
        return false;
    }
    code_ = code_ << 6 | (byte & 0x3F);
    if (--more_ > 0)
        return true;
    bool overlong = (length_ == 2 && code_ < 0x800) || (length_ == 3 && code_ < 0x10000);
    if (!overlong)
        *ch = cp437_from_unicode(code_);
    return true;
}

}  // namespace host
