// The telnet line over a scripted line below it: the door's writes, the
// caller's negotiation and a line that takes any part of what it is given,
// in any order the input says. Every byte the line accepted from the door
// must reach the caller once, in order, among the answers.
#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "fuzz/fuzz_targets.h"
#include "host/line/telnet_line.h"

namespace {

namespace telnet = host::telnet;

// The line below: takes at most `limit` bytes a write (none once, when 0),
// and gives what the caller sent.
class ScriptLine : public pc::Line {
public:
    long read(std::uint8_t* buf, std::size_t n) override {
        std::size_t got = std::min(n, rx.size());
        std::copy(rx.begin(), rx.begin() + static_cast<long>(got), buf);
        rx.erase(rx.begin(), rx.begin() + static_cast<long>(got));
        return static_cast<long>(got);
    }
    long write(const std::uint8_t* buf, std::size_t n) override {
        if (limit == 0) {
            limit = ~std::size_t{0};  // the next offer goes through
            return 0;
        }
        std::size_t put = std::min(n, limit);
        sent.append(reinterpret_cast<const char*>(buf), put);
        return static_cast<long>(put);
    }
    bool carrier() override { return true; }
    void hang_up() override {}

    std::deque<std::uint8_t> rx;
    std::string sent;
    std::size_t limit = ~std::size_t{0};
};

// The data among what the caller received: escapes undone, commands out.
std::string data_of(const std::string& sent) {
    std::string data;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        auto b = static_cast<std::uint8_t>(sent[i]);
        if (b != telnet::IAC) {
            data += sent[i];
            continue;
        }
        fuzz_expect(i + 1 < sent.size(), "no command is cut short");
        auto verb = static_cast<std::uint8_t>(sent[++i]);
        if (verb == telnet::IAC)
            data += sent[i];
        else if (verb >= telnet::WILL)
            ++i;  // the option
    }
    return data;
}

}  // namespace

int fuzz_telnet_line(const std::uint8_t* data, std::size_t size) {
    auto owned = std::make_unique<ScriptLine>();
    ScriptLine& below = *owned;
    host::TelnetLine line(std::move(owned));
    line.open();
    std::string accepted;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        std::uint8_t op = next();
        std::size_t n = std::min<std::size_t>(next(), size - at);
        switch (op % 3) {
        case 0: {  // the door writes n bytes, offering again what is not taken
            const std::uint8_t* p = data + at;
            at += n;
            for (std::size_t left = n; left > 0;) {
                long took = line.write(p, left);
                fuzz_expect(took >= 0 && static_cast<std::size_t>(took) <= left, "a write takes what it was given");
                accepted.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(took));
                p += took;
                left -= static_cast<std::size_t>(took);
            }
            break;
        }
        case 1: {  // the caller sends n bytes, and the door reads them
            below.rx.insert(below.rx.end(), data + at, data + at + n);
            at += n;
            std::uint8_t buf[64];
            while (line.read(buf, sizeof buf) > 0) {
            }
            break;
        }
        default:  // the line below takes at most n bytes a write from now
            below.limit = n;
            break;
        }
    }
    below.limit = ~std::size_t{0};
    std::uint8_t none = 0;
    line.write(&none, 0);  // lets any answers still owed go
    fuzz_expect(data_of(below.sent) == accepted, "every accepted byte once, in order");
    return 0;
}
