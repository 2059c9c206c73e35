// The Linux host under the emulated PC: real clocks, the sysop's console,
// the idle wait in poll, and the process exit.
#pragma once

#include <cstdint>
#include <string>

#include "host/spy/spy_server.h"
#include "host/sysop/sysop_console.h"
#include "pc/host.h"

namespace host {

class LinuxHost : public pc::Host {
public:
    std::time_t time_now() override;
    std::uint64_t monotonic_ms() override;
    std::uint64_t monotonic_us() override;
    void sleep_seconds(unsigned seconds) override;
    bool wait(const pc::Wait& what) override;
    void poll_keyboard() override;
    void screen_touched() override;
    void stdout_written(const char* text, std::size_t n) override;
    void stdout_moved() override;
    void close_files() override;
    std::size_t describe_line(int port, int handle, bool problems, char* out, std::size_t size) override;
    [[noreturn]] void exit(int code) override;
    [[noreturn]] void exit_now(int code) override;

    // Gives everything back: the sysop's terminal, the caller lines and the
    // spy socket, whose viewers learn that the door ended with `code`. Safe
    // to call more than once.
    void finish(int code);

private:
    void start_sysop(bool headless);
    void start_spy();
    std::int64_t wait_ns(const pc::Wait& what);

    SysopConsole sysop_;
    bool sysop_started_ = false;
    SpyServer spy_;
    bool spy_started_ = false;
    std::string early_out_;  // standard output before the console started
};

}  // namespace host
