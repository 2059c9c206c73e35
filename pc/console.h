// The console driver behind all console output: an ANSI interpreter over the
// text screen, as a DOS console driver with ANSI support would be.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/video.h"

namespace pc {

class AnsiConsole {
public:
    explicit AnsiConsole(Video& video) : video_(video) {}

    // One byte of console output.
    void put(std::uint8_t ch);
    void write(const char* text, std::size_t n);

    // The attribute that new characters get.
    std::uint8_t attr() const { return attr_; }

private:
    Video& video_;
    std::uint8_t attr_ = 0x07;
};

}  // namespace pc
