// UTF-8 characters put together byte by byte, each finished one given as
// its CP437 byte: what the sysop's terminal and a UTF-8 caller both type.
#pragma once

#include <cstdint>

namespace host {

class Utf8Reader {
public:
    // True when byte begins a character of two to four bytes; any other
    // byte leaves the reader idle.
    bool start(std::uint8_t byte);
    // True while a started character still needs bytes.
    bool busy() const { return more_ > 0; }
    // Takes the next byte of a started character. False when it is no
    // continuation byte: the character is dropped and the reader is idle.
    // Otherwise *ch is the finished character's CP437 byte, or 0 while it
    // is unfinished, overlong or has no CP437 form.
    bool add(std::uint8_t byte, std::uint8_t* ch);

private:
    int more_ = 0;    // continuation bytes the character still needs
    int length_ = 0;  // continuation bytes of the whole character
    char32_t code_ = 0;
};

}  // namespace host
