// Telnet over a caller line. The door's output and the answers to the
// caller's negotiation share the line below; an answer goes out only
// between whole pieces of escaped output, never inside one.
#include "host/telnet_line.h"

#include <algorithm>

namespace host {

TelnetLine::TelnetLine(std::unique_ptr<pc::Line> inner) : inner_(std::move(inner)) {}

bool TelnetLine::open() {
    if (!inner_->open())
        return false;
    {
        std::lock_guard<std::mutex> lock(replies_mutex_);
        codec_.offer();
    }
    try_send_replies();
    return true;
}

long TelnetLine::read(std::uint8_t* buf, std::size_t n) {
    long got = inner_->read(buf, n);
    std::size_t data = 0;
    if (got > 0) {
        std::lock_guard<std::mutex> lock(replies_mutex_);
        data = codec_.decode(buf, static_cast<std::size_t>(got));
        std::size_t owed;
        codec_.replies(&owed);
        replies_owed_ = owed > 0;
    }
    if (replies_owed_)
        try_send_replies();
    return got < 0 ? got : static_cast<long>(data);
}

// Called again with the same bytes after it answered 0, as the driver does:
// a piece half written is finished before anything else goes.
long TelnetLine::write(const std::uint8_t* buf, std::size_t n) {
    return send(buf, n, &pc::Line::write);
}

long TelnetLine::write_now(const std::uint8_t* buf, std::size_t n) {
    return send(buf, n, &pc::Line::write_now);
}

long TelnetLine::send(const std::uint8_t* buf, std::size_t n, Put put) {
    std::lock_guard<std::mutex> lock(write_mutex_);
    if (out_done_ == out_len_) {
        int sent = send_replies(put);
        if (sent <= 0)
            return sent;
        pending_src_ = std::min(n, chunk);
        out_len_ = TelnetCodec::encode(buf, pending_src_, out_);
        out_done_ = 0;
    }
    while (out_done_ < out_len_) {
        long done = (inner_.get()->*put)(out_ + out_done_, out_len_ - out_done_);
        if (done <= 0)
            return done;
        out_done_ += static_cast<std::size_t>(done);
    }
    if (replies_owed_)
        send_replies(put);
    return static_cast<long>(pending_src_);
}

// With write_mutex_ held: 1 once every answer has gone, 0 when the line
// is slow, -1 when it is gone.
int TelnetLine::send_replies(Put put) {
    for (;;) {
        std::uint8_t copy[256];
        std::size_t n;
        {
            std::lock_guard<std::mutex> lock(replies_mutex_);
            const std::uint8_t* replies = codec_.replies(&n);
            n = std::min(n, sizeof copy);
            std::copy(replies, replies + n, copy);
            if (n == 0)
                replies_owed_ = false;
        }
        if (n == 0)
            return 1;
        long done = (inner_.get()->*put)(copy, n);
        if (done <= 0)
            return static_cast<int>(done);
        std::lock_guard<std::mutex> lock(replies_mutex_);
        codec_.replies_sent(static_cast<std::size_t>(done));
    }
}

// From the reading side: answers go now unless output is being written,
// in which case the writer sends them next.
void TelnetLine::try_send_replies() {
    std::unique_lock<std::mutex> lock(write_mutex_, std::try_to_lock);
    if (lock.owns_lock() && out_done_ == out_len_)
        send_replies(&pc::Line::write);
}

}  // namespace host
