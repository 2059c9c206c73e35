// The telnet protocol as the door speaks it: data in both directions with
// IAC escaped, the caller's negotiation taken out of the data and answered,
// CR LF and CR NUL from the caller read as CR. Memory stays fixed whatever
// arrives: subnegotiations are skipped, not kept.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

namespace telnet {
constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251;
constexpr std::uint8_t SB = 250, SE = 240;
constexpr std::uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3;
}  // namespace telnet

class TelnetCodec {
public:
    // Queues the opening offers: WILL ECHO, WILL SUPPRESS-GO-AHEAD.
    void offer();
    // Takes n bytes from the caller and leaves the data among them at the
    // front of buf; returns how many. Negotiation queues its answers.
    std::size_t decode(std::uint8_t* buf, std::size_t n);
    // Escapes data for the caller into out, which holds 2 * n bytes;
    // returns how many bytes it stored.
    static std::size_t encode(const std::uint8_t* data, std::size_t n, std::uint8_t* out);

    // Answers owed to the caller, oldest first.
    const std::uint8_t* replies(std::size_t* n) const {
        *n = reply_len_;
        return reply_;
    }
    void replies_sent(std::size_t n);

private:
    enum State { DATA, CR, COMMAND, OPTION, SUB, SUB_IAC };

    void negotiate(std::uint8_t verb, std::uint8_t option);
    void reply(std::uint8_t verb, std::uint8_t option);

    State state_ = DATA;
    std::uint8_t verb_ = 0;
    bool ours_[256] = {};    // options the door has on (WILL)
    bool theirs_[256] = {};  // options the caller has on (WILL)
    bool offered_[256] = {};  // our WILL awaits its answer
    std::uint8_t reply_[240];
    std::size_t reply_len_ = 0;
};

}  // namespace host
