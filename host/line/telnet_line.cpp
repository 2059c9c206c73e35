// Telnet over a caller line. The door's output and the answers to the
// caller's negotiation share the line below; an answer goes out only
// between whole pieces of escaped output, never inside one. Answers never
// make the door's thread wait: what the line will not take at once goes
// with the next output, or at the next read.
#include "host/line/telnet_line.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace host {

TelnetLine::TelnetLine(std::unique_ptr<pc::Line> inner, bool ask_terminal_type)
    : LayeredLine(std::move(inner)), ask_terminal_type_(ask_terminal_type) {}

bool TelnetLine::open() {
    if (!inner().open())
        return false;
    {
        std::lock_guard<std::mutex> lock(replies_mutex_);
        codec_.offer();
        if (ask_terminal_type_)
            codec_.ask_terminal_type();
    }
    try_send_replies(&pc::Line::write_now);
    if (ask_terminal_type_)
        await_terminal_type();
    return true;
}

// Reads until the caller has told its type or refused, the line is gone,
// the wait is over, or what it typed meanwhile fills the hold. A caller
// that is no telnet client never answers and costs the whole wait.
void TelnetLine::await_terminal_type() {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(terminal_type_wait_ms);
    const int fd = inner().poll_fd();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(replies_mutex_);
            if (codec_.terminal_type_known()) {
                std::strcpy(terminal_type_, codec_.terminal_type());
                return;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (fd < 0 || left.count() <= 0 || held_len_ == sizeof held_)
            return;
        if (replies_owed_)
            try_send_replies(&pc::Line::write_now);
        pollfd p = {fd, static_cast<short>(POLLIN | (replies_owed_ ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
            return;
        long got = receive(held_ + held_len_, sizeof held_ - held_len_);
        if (got < 0)
            return;
        held_len_ += static_cast<std::size_t>(got);
    }
}

long TelnetLine::read(std::uint8_t* buf, std::size_t n) {
    if (held_done_ < held_len_) {
        std::size_t k = std::min(n, held_len_ - held_done_);
        std::memcpy(buf, held_ + held_done_, k);
        held_done_ += k;
        return static_cast<long>(k);
    }
    return receive(buf, n);
}

long TelnetLine::receive(std::uint8_t* buf, std::size_t n) {
    long got = inner().read(buf, n);
    std::size_t data = 0;
    if (got > 0) {
        std::lock_guard<std::mutex> lock(replies_mutex_);
        data = codec_.decode(buf, static_cast<std::size_t>(got));
        std::size_t owed;
        codec_.replies(&owed);
        replies_owed_ = owed > 0;
    }
    if (replies_owed_)
        try_send_replies(&pc::Line::write_now);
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

// Answers owed go first, and again after the piece: a reader that could
// not take the lock while this writer held it has left its answers here.
long TelnetLine::send(const std::uint8_t* buf, std::size_t n, Put how) {
    long result = send_piece(buf, n, how);
    if (result > 0 && replies_owed_)
        try_send_replies(how);
    return result;
}

long TelnetLine::send_piece(const std::uint8_t* buf, std::size_t n, Put how) {
    std::lock_guard<std::mutex> lock(write_mutex_);
    if (out_done_ == out_len_) {
        int sent = send_replies(how);
        if (sent <= 0)
            return sent;
        pending_src_ = std::min(n, chunk);
        out_len_ = TelnetCodec::encode(buf, pending_src_, out_);
        out_done_ = 0;
    }
    if (long sent = put_rest(how, out_, out_len_, &out_done_); sent <= 0)
        return sent;
    return static_cast<long>(pending_src_);
}

// With write_mutex_ held: 1 once every answer has gone, 0 when the line
// is slow, -1 when it is gone.
int TelnetLine::send_replies(Put how) {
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
        long done = put(how, copy, n);
        if (done <= 0)
            return static_cast<int>(done);
        std::lock_guard<std::mutex> lock(replies_mutex_);
        codec_.replies_sent(static_cast<std::size_t>(done));
    }
}

// Answers go now, as far as `how` lets them, unless output is being
// written, in which case the writer sends them next.
void TelnetLine::try_send_replies(Put how) {
    std::unique_lock<std::mutex> lock(write_mutex_, std::try_to_lock);
    if (lock.owns_lock() && out_done_ == out_len_)
        send_replies(how);
}

}  // namespace host
