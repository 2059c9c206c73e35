// The translating stage on a caller line.
#include "host/line/utf8_line.h"

#include <algorithm>

#include "host/line/terminal_type.h"

namespace host {

Utf8Line::Utf8Line(std::unique_ptr<pc::Line> inner, const TelnetLine* by_type)
    : LayeredLine(std::move(inner)), by_type_(by_type), on_(by_type == nullptr) {}

// The line below has waited for the caller's type by the time it opens, so
// the first screen already goes out in the caller's form.
bool Utf8Line::open() {
    if (!inner().open())
        return false;
    if (by_type_)
        on_ = speaks_utf8(by_type_->terminal_type());
    return true;
}

long Utf8Line::read(std::uint8_t* buf, std::size_t n) {
    long got = inner().read(buf, n);
    if (got <= 0 || !on_)
        return got;
    return static_cast<long>(stage_.decode(buf, static_cast<std::size_t>(got)));
}

long Utf8Line::write(const std::uint8_t* buf, std::size_t n) {
    return send(buf, n, &pc::Line::write);
}

long Utf8Line::write_now(const std::uint8_t* buf, std::size_t n) {
    return send(buf, n, &pc::Line::write_now);
}

// Called again with the same bytes after it answered 0, as the driver does:
// the translation of a piece half written is finished before the next.
long Utf8Line::send(const std::uint8_t* buf, std::size_t n, Put how) {
    if (!on_)
        return put(how, buf, n);
    std::lock_guard<std::mutex> lock(write_mutex_);
    if (out_done_ == out_len_) {
        pending_src_ = std::min(n, chunk);
        out_len_ = stage_.encode(buf, pending_src_, out_);
        out_done_ = 0;
    }
    if (long sent = put_rest(how, out_, out_len_, &out_done_); sent <= 0)
        return sent;
    return static_cast<long>(pending_src_);
}

}  // namespace host
