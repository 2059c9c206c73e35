// The PC's host for tandrel-doctor: the real clock, no screen, no waiting,
// and what the kit would have written on its standard output kept for the
// report.
#pragma once

#include <string>

#include "pc/host.h"

namespace doctor {

class DoctorHost : public pc::Host {
public:
    std::time_t time_now() override;
    std::uint64_t monotonic_ms() override;
    std::uint64_t monotonic_us() override;
    void sleep_seconds(unsigned) override {}
    bool wait(const pc::Wait&) override { return true; }
    void stdout_written(const char* text, std::size_t n) override { said.append(text, n); }
    std::size_t describe_line(int port, int handle, bool problems, char* out, std::size_t size) override;
    [[noreturn]] void exit(int code) override;
    [[noreturn]] void exit_now(int code) override;

    std::string said;        // the door's own messages while it looked
    std::string line_error;  // why TANDREL_COMn or TANDREL_TERMn cannot be used
};

}  // namespace doctor
