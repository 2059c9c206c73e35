// A caller line that carries raw telnet: wraps another line and speaks the
// protocol over it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "host/line/layered_line.h"
#include "host/line/telnet_codec.h"
#include "pc/line.h"

namespace host {

class TelnetLine : public LayeredLine {
public:
    // How long opening waits for the caller's terminal type, when asked.
    static constexpr int terminal_type_wait_ms = 2000;

    // ask_terminal_type: opening also asks the caller's terminal type and
    // waits for it, so the door's first screen can suit it.
    explicit TelnetLine(std::unique_ptr<pc::Line> inner, bool ask_terminal_type = false);

    // Opens the line under it and makes the opening offers.
    bool open() override;
    long read(std::uint8_t* buf, std::size_t n) override;
    long write(const std::uint8_t* buf, std::size_t n) override;
    long write_now(const std::uint8_t* buf, std::size_t n) override;

    // The type the caller named when asked ("" when none, or not asked);
    // final once open() has returned.
    const char* terminal_type() const { return terminal_type_; }

private:
    static constexpr std::size_t chunk = 8192;

    long receive(std::uint8_t* buf, std::size_t n);
    void await_terminal_type();
    long send(const std::uint8_t* buf, std::size_t n, Put how);
    long send_piece(const std::uint8_t* buf, std::size_t n, Put how);
    int send_replies(Put how);
    void try_send_replies(Put how);

    bool ask_terminal_type_;
    char terminal_type_[41] = "";
    // Data that came while opening waited for the terminal type.
    std::uint8_t held_[256];
    std::size_t held_len_ = 0, held_done_ = 0;
    TelnetCodec codec_;        // its answers are kept under replies_mutex_
    std::mutex replies_mutex_;
    std::mutex write_mutex_;   // one writer on the line below at a time
    std::atomic<bool> replies_owed_{false};
    // Escaped data being written, for `pending_src_` bytes the driver gave.
    std::uint8_t out_[2 * chunk];
    std::size_t out_len_ = 0, out_done_ = 0, pending_src_ = 0;
};

}  // namespace host
