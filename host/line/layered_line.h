// A caller line over another line, changing what passes (telnet, UTF-8):
// carrier, hang-up and the descriptor to wait on are the line below's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pc/line.h"

namespace host {

class LayeredLine : public pc::Line {
public:
    bool carrier() override { return inner_->carrier(); }
    void hang_up() override { inner_->hang_up(); }
    int poll_fd() const override { return inner_->poll_fd(); }

    pc::Line& inner() const { return *inner_; }

protected:
    explicit LayeredLine(std::unique_ptr<pc::Line> inner) : inner_(std::move(inner)) {}

    // Line::write or Line::write_now of the line below.
    using Put = long (pc::Line::*)(const std::uint8_t*, std::size_t);
    long put(Put how, const std::uint8_t* buf, std::size_t n) { return (inner_.get()->*how)(buf, n); }
    // Puts `out` from `*done` on to its end below, moving `*done` on: 1 once
    // all of it has gone, else what the line below answered (0 or -1).
    long put_rest(Put how, const std::uint8_t* out, std::size_t len, std::size_t* done) {
        while (*done < len) {
            long sent = put(how, out + *done, len - *done);
            if (sent <= 0)
                return sent;
            *done += static_cast<std::size_t>(sent);
        }
        return 1;
    }

private:
    std::unique_ptr<pc::Line> inner_;
};

}  // namespace host
