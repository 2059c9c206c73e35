// The BIOS keyboard buffer: (scan code, character) words, as a PC keeps them.
#pragma once

#include <cstdint>

#include "pc/intr.h"

namespace pc {

class Keyboard : public Device {
public:
    static constexpr int capacity = 15;  // the BIOS buffer holds 15 keys

    // Adds a key; false when the buffer is full (the key is lost, as on a PC).
    bool push(std::uint8_t scan, std::uint8_t ch);
    bool has_key() const { return head_ != tail_; }
    // Takes the oldest key as scan << 8 | char; 0 when empty.
    std::uint16_t pop();
    std::uint16_t peek() const;
    void clear() { head_ = tail_ = 0; }

    // INT 16h: 00h read (waits), 01h status (ZF set when empty), 05h store.
    void interrupt(std::uint8_t vector, Regs& r) override;

private:
    std::uint16_t keys_[capacity + 1] = {};
    int head_ = 0;
    int tail_ = 0;
};

}  // namespace pc
