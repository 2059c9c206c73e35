// DOS: console output (INT 29h, INT 21h function 02h), character input
// without echo, Ctrl-Break checking, device information of handle 1, the
// standard output stream, and the idle interrupt INT 28h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/idle_rule.h"
#include "pc/intr.h"

namespace pc {

class Machine;

class Dos : public Device {
public:
    static constexpr std::uint16_t console_info = 0x80D3;  // CON, cooked
    static constexpr std::uint16_t raw_bit = 0x0020;

    explicit Dos(Machine& m) : m_(m) {}

    // Handle 1 in text mode: "\n" goes to the console as CR LF.
    int write_stdout(const char* text, std::size_t n);

    std::uint16_t device_info() const { return device_info_; }
    bool raw() const { return device_info_ & raw_bit; }
    bool break_checking() const { return break_check_; }

    // One character of console output: INT 29h, and function 02h of INT 21h.
    void display(std::uint8_t ch);

    // INT 21h, INT 28h, INT 29h.
    void interrupt(std::uint8_t vector, Regs& r) override;

private:
    void int21(Regs& r);
    std::uint8_t read_char();
    void idle();

    Machine& m_;
    std::uint16_t device_info_ = console_info;
    bool break_check_ = true;
    int pending_scan_ = -1;  // scan code owed after a 0 from function 08h
    int stdout_row_ = -1, stdout_col_ = -1;  // where the last standard output ended
    bool shown_since_idle_ = false;     // console output since the last INT 28h
    std::uint32_t sent_at_idle_ = 0;    // the FOSSIL's count at the last INT 28h
    IdleRule idle_rule_;
};

}  // namespace pc
