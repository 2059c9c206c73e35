// The 16-bit register block of an interrupt request, with its byte halves.
#pragma once

#include <cstdint>

namespace pc {

// Flag bits a service may return in Regs::flags.
constexpr std::uint16_t CF = 0x0001;  // carry: the call failed
constexpr std::uint16_t ZF = 0x0040;  // zero: e.g. no key waiting

// x86 is little-endian, so the low byte of each word comes first.
#define PC_WORD_REG(word, low, high) \
    union {                          \
        std::uint16_t word = 0;      \
        struct {                     \
            std::uint8_t low, high;  \
        };                           \
    }

struct Regs {
    PC_WORD_REG(ax, al, ah);
    PC_WORD_REG(bx, bl, bh);
    PC_WORD_REG(cx, cl, ch);
    PC_WORD_REG(dx, dl, dh);
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    std::uint16_t flags = 0;
};

#undef PC_WORD_REG

}  // namespace pc
