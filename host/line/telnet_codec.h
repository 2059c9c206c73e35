// The telnet protocol as the door speaks it: data in both directions with
// IAC escaped, the caller's negotiation taken out of the data and answered,
// CR LF and CR NUL from the caller read as CR, and, when asked, the
// caller's terminal type (TERMINAL-TYPE, RFC 1091). Memory stays fixed
// whatever arrives: of a subnegotiation only its first bytes are kept, and
// of the answers owed to a caller who does not read them, the latest for
// each option and side (none is dropped: a newer answer takes the place of
// an older one not yet sent, so the caller learns the door's latest state).
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace host {

namespace telnet {
constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251;
constexpr std::uint8_t SB = 250, SE = 240;
constexpr std::uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_TTYPE = 24;
constexpr std::uint8_t TTYPE_IS = 0, TTYPE_SEND = 1;
}  // namespace telnet

class TelnetCodec {
public:
    // Queues the opening offers: WILL ECHO, WILL SUPPRESS-GO-AHEAD.
    void offer();
    // Queues DO TERMINAL-TYPE; the caller's first answer is kept.
    void ask_terminal_type();
    // The answer has come, or the caller refused: terminal_type() is final.
    bool terminal_type_known() const { return ttype_ == TTYPE_ANSWERED || ttype_ == TTYPE_REFUSED; }
    // The type the caller named ("" when none): at most 40 characters.
    const char* terminal_type() const { return ttype_name_; }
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
    // The first n bytes of replies() have gone (n may end inside an answer).
    void replies_sent(std::size_t n);

private:
    enum State { DATA, CR, COMMAND, OPTION, SUB, SUB_IAC };
    enum TtypeState { TTYPE_NOT_ASKED, TTYPE_ASKED, TTYPE_ANSWERED, TTYPE_REFUSED };

    void negotiate(std::uint8_t verb, std::uint8_t option);
    void negotiate_ttype(std::uint8_t verb);
    void end_subnegotiation();
    void reply(std::uint8_t verb, std::uint8_t option);
    void reply_bytes(const std::uint8_t* bytes, std::size_t n);
    std::size_t answer_size(std::size_t at) const;
    int answer_key(std::size_t at) const;

    State state_ = DATA;
    std::uint8_t verb_ = 0;
    std::bitset<256> ours_;     // options the door has on (WILL)
    std::bitset<256> theirs_;   // options the caller has on (WILL)
    std::bitset<256> offered_;  // our WILL awaits its answer
    // Answers owed: IAC verb option, or the six bytes of the terminal-type
    // request (asked once). At most one is queued whole per option and side
    // (WILL/WONT are the door's side, DO/DONT the caller's), another may be
    // half sent at the front, and the request: room for all of them.
    static constexpr std::size_t reply_capacity = 2 * 256 * 3 + 3 + 6;
    std::uint8_t reply_[reply_capacity];
    std::size_t reply_len_ = 0;
    std::size_t partial_ = 0;  // bytes left of a half-sent answer at the front
    std::bitset<2 * 256> queued_;  // side * 256 + option has an answer queued whole
    std::uint8_t sub_[2 + 40];  // option, IS, and the name
    std::size_t sub_len_ = 0;
    TtypeState ttype_ = TTYPE_NOT_ASKED;
    char ttype_name_[41] = "";
};

}  // namespace host
