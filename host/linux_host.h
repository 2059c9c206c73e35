// The Linux host under the emulated PC: real clocks, the idle wait in poll,
// and the process exit.
#pragma once

#include "pc/host.h"

namespace host {

class LinuxHost : public pc::Host {
public:
    std::time_t time_now() override;
    std::uint64_t monotonic_ms() override;
    void sleep_seconds(unsigned seconds) override;
    void idle() override;
    void close_files() override;
    [[noreturn]] void exit(int code) override;
    [[noreturn]] void exit_now(int code) override;
};

}  // namespace host
