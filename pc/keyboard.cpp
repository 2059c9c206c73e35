// The BIOS keyboard buffer and INT 16h.
#include "pc/keyboard.h"

#include "pc/machine.h"
#include "pc/requests.h"

namespace pc {

bool Keyboard::push(std::uint8_t scan, std::uint8_t ch) {
    int next = (tail_ + 1) % (capacity + 1);
    if (next == head_)
        return false;
    keys_[tail_] = static_cast<std::uint16_t>(scan << 8 | ch);
    tail_ = next;
    return true;
}

std::uint16_t Keyboard::peek() const { return has_key() ? keys_[head_] : 0; }

std::uint16_t Keyboard::pop() {
    if (!has_key())
        return 0;
    std::uint16_t key = keys_[head_];
    head_ = (head_ + 1) % (capacity + 1);
    return key;
}

void Keyboard::interrupt(std::uint8_t, Regs& r) {
    Host& host = machine().host;
    switch (r.ah) {
    case KEYBOARD_READ:
        host.poll_keyboard();
        while (!has_key()) {
            machine().wait_for_input(true, false);
            host.poll_keyboard();
        }
        r.ax = pop();
        break;
    case KEYBOARD_PEEK:
        host.poll_keyboard();
        if (has_key()) {
            r.ax = peek();
            r.flags &= static_cast<std::uint16_t>(~ZF);
        } else {
            r.flags |= ZF;
        }
        break;
    case KEYBOARD_STORE:
        r.al = push(r.ch, r.cl) ? 0 : 1;
        break;
    default:
        break;
    }
}

}  // namespace pc
