// A caller line for a caller on a UTF-8, xterm-like terminal: wraps another
// line and translates what passes (see Utf8Stage). Chosen outright, or on a
// telnet line by the caller's terminal type once the line is open; when the
// type asks for CP437 the bytes pass untouched.
#pragma once

#include <memory>
#include <mutex>

#include "host/line/layered_line.h"
#include "host/line/telnet_line.h"
#include "host/line/utf8_stage.h"
#include "pc/line.h"

namespace host {

class Utf8Line : public LayeredLine {
public:
    // by_type: the telnet line below whose caller's type decides; null
    // translates always.
    Utf8Line(std::unique_ptr<pc::Line> inner, const TelnetLine* by_type);

    bool open() override;
    long read(std::uint8_t* buf, std::size_t n) override;
    long write(const std::uint8_t* buf, std::size_t n) override;
    long write_now(const std::uint8_t* buf, std::size_t n) override;

    // Translating: decided when the line opens.
    bool translating() const { return on_; }

private:
    static constexpr std::size_t chunk = 4096;

    long send(const std::uint8_t* buf, std::size_t n, Put how);

    const TelnetLine* by_type_;
    bool on_;
    Utf8Stage stage_;       // its output side is kept under write_mutex_
    std::mutex write_mutex_;
    // Translated output being written, for `pending_src_` bytes the driver gave.
    std::uint8_t out_[Utf8Stage::max_out(chunk)];
    std::size_t out_len_ = 0, out_done_ = 0, pending_src_ = 0;
};

}  // namespace host
