// DOS services as a plain DOS answers them.
#include "pc/dos.h"

#include "pc/machine.h"
#include "pc/requests.h"

namespace pc {

int Dos::write_stdout(const char* text, std::size_t n) {
    if (stdout_row_ >= 0 &&
        (m_.video.cursor_row() != stdout_row_ || m_.video.cursor_col() != stdout_col_))
        m_.host.stdout_moved();
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\n')
            m_.console.put('\r');
        m_.console.put(static_cast<std::uint8_t>(text[i]));
    }
    stdout_row_ = m_.video.cursor_row();
    stdout_col_ = m_.video.cursor_col();
    shown_since_idle_ = true;
    m_.host.stdout_written(text, n);
    return static_cast<int>(n);
}

void Dos::interrupt(std::uint8_t vector, Regs& r) {
    // Display output comes first: the window writer sends every character
    // of the local screen this way.
    if (vector == INT_DOS && r.ah == DOS_DISPLAY_OUTPUT) [[likely]] {
        display(r.dl);
        r.al = r.dl;
        return;
    }
    switch (vector) {
    case INT_DOS:
        int21(r);
        break;
    case INT_DOS_IDLE:
        idle();
        break;
    case INT_FAST_CONSOLE:
        display(r.al);
        break;
    default:
        break;
    }
}

void Dos::display(std::uint8_t ch) {
    m_.console.put(ch);
    shown_since_idle_ = true;
}

void Dos::int21(Regs& r) {
    switch (r.ah) {
    case DOS_READ_NO_ECHO:
        r.al = read_char();
        break;
    case DOS_SET_DATE:  // the values asked of it are no date
        r.al = 0xFF;
        break;
    case DOS_VERSION:  // 5.0
        r.ax = 0x0005;
        r.bx = 0;
        r.cx = 0;
        break;
    case DOS_BREAK_CHECK:
        if (r.al == DOS_GET)
            r.dl = break_check_;
        else if (r.al == DOS_SET)
            break_check_ = r.dl != 0;
        break;
    case DOS_IOCTL:  // of handle BX
        if (r.bx != 1) {
            r.flags |= CF;
        } else if (r.al == DOS_GET) {
            r.dx = device_info_;
        } else if (r.al == DOS_SET) {
            device_info_ = static_cast<std::uint16_t>((device_info_ & 0xFF00) | r.dl);
        }
        break;
    default:  // functions a plain DOS does not know answer AL = 0
        r.al = 0;
        break;
    }
}

std::uint8_t Dos::read_char() {
    if (pending_scan_ >= 0) {
        std::uint8_t scan = static_cast<std::uint8_t>(pending_scan_);
        pending_scan_ = -1;
        return scan;
    }
    Regs k;
    k.ah = KEYBOARD_READ;
    m_.keyboard.interrupt(INT_KEYBOARD, k);
    // Only a character of 0 announces a scan code; E0h is a character
    // (alpha) like any other.
    if (k.al == 0) {
        pending_scan_ = k.ah;
        return 0;
    }
    return k.al;
}

// INT 28h: sleeps while the door only waits, yields while it works (the
// rule says which).
void Dos::idle() {
    m_.fossil.send_now();
    std::uint32_t sent = m_.fossil.accepted();
    bool output = shown_since_idle_ || sent != sent_at_idle_;
    shown_since_idle_ = false;
    sent_at_idle_ = sent;
    if (idle_rule_.should_sleep(m_.host.monotonic_us(), output))
        m_.wait_for_input(true, true);
    idle_rule_.returned(m_.host.monotonic_us());
}

}  // namespace pc
