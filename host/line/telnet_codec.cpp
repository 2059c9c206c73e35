// The telnet state machine.
#include "host/line/telnet_codec.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace host {

using namespace telnet;

namespace {
// What the door does: echo, no go-aheads, 8-bit data.
bool door_does(std::uint8_t option) { return option == OPT_ECHO || option == OPT_SGA || option == OPT_BINARY; }
// What the caller may do: no go-aheads, 8-bit data.
bool caller_may(std::uint8_t option) { return option == OPT_SGA || option == OPT_BINARY; }
// An answer's option and side: WILL and WONT are the door's, DO and DONT the caller's.
int answer_key_of(std::uint8_t verb, std::uint8_t option) {
    return (verb == WILL || verb == WONT ? 0 : 256) + option;
}
}  // namespace

void TelnetCodec::offer() {
    for (std::uint8_t option : {OPT_ECHO, OPT_SGA}) {
        ours_[option] = offered_[option] = true;
        reply(WILL, option);
    }
}

void TelnetCodec::ask_terminal_type() {
    ttype_ = TTYPE_ASKED;
    reply(DO, OPT_TTYPE);
}

std::size_t TelnetCodec::decode(std::uint8_t* buf, std::size_t n) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = buf[i];
        switch (state_) {
        case CR:
            state_ = DATA;
            if (b == '\n' || b == 0)
                break;  // CR LF and CR NUL are CR
            [[fallthrough]];
        case DATA:
            if (b == IAC) {
                state_ = COMMAND;
            } else {
                buf[out++] = b;
                if (b == '\r')
                    state_ = CR;
            }
            break;
        case COMMAND:
            if (b == IAC) {
                buf[out++] = IAC;
                state_ = DATA;
            } else if (b >= WILL) {
                verb_ = b;
                state_ = OPTION;
            } else if (b == SB) {
                state_ = SUB;
                sub_len_ = 0;
            } else {
                state_ = DATA;  // NOP, GA, AYT and the like: nothing to do
            }
            break;
        case OPTION:
            negotiate(verb_, b);
            state_ = DATA;
            break;
        case SUB:
            if (b == IAC)
                state_ = SUB_IAC;
            else if (sub_len_ < sizeof sub_)
                sub_[sub_len_++] = b;
            break;
        case SUB_IAC:
            state_ = b == SE ? DATA : SUB;
            if (b == SE)
                end_subnegotiation();
            break;
        }
    }
    return out;
}

std::size_t TelnetCodec::encode(const std::uint8_t* data, std::size_t n, std::uint8_t* out) {
    std::size_t len = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[len++] = data[i];
        if (data[i] == IAC)
            out[len++] = IAC;
    }
    return len;
}

// An answer that starts to go can no longer be changed: a newer one for
// its option and side is queued after it.
void TelnetCodec::replies_sent(std::size_t n) {
    std::size_t at = std::min(n, partial_);
    partial_ -= at;
    while (at < n) {
        std::size_t size = answer_size(at);
        if (int key = answer_key(at); key >= 0)
            queued_[static_cast<std::size_t>(key)] = false;
        if (at + size > n)
            partial_ = at + size - n;
        at += size;
    }
    std::memmove(reply_, reply_ + n, reply_len_ - n);
    reply_len_ -= n;
}

// Answers only what changes a state, so two ends never loop.
void TelnetCodec::negotiate(std::uint8_t verb, std::uint8_t option) {
    if (option == OPT_TTYPE && ttype_ != TTYPE_NOT_ASKED) {
        negotiate_ttype(verb);
        return;
    }
    switch (verb) {
    case DO:
        if (!door_does(option))
            reply(WONT, option);
        else if (!ours_[option])
            reply(WILL, option);
        ours_[option] = door_does(option);
        offered_[option] = false;
        break;
    case DONT:
        if (ours_[option] && !offered_[option])
            reply(WONT, option);
        ours_[option] = offered_[option] = false;
        break;
    case WILL:
        if (!caller_may(option))
            reply(DONT, option);
        else if (!theirs_[option])
            reply(DO, option);
        theirs_[option] = caller_may(option);
        break;
    case WONT:
        if (theirs_[option])
            reply(DONT, option);
        theirs_[option] = false;
        break;
    }
}

// The door asked DO TERMINAL-TYPE: a WILL is answered by asking for the
// type once; a WONT (or a later one) settles that there is none.
void TelnetCodec::negotiate_ttype(std::uint8_t verb) {
    static constexpr std::uint8_t send[] = {IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE};
    if (verb == WILL && !theirs_[OPT_TTYPE]) {
        theirs_[OPT_TTYPE] = true;
        if (ttype_ == TTYPE_ASKED)
            reply_bytes(send, sizeof send);
    } else if (verb == WONT) {
        if (theirs_[OPT_TTYPE])
            reply(DONT, OPT_TTYPE);
        theirs_[OPT_TTYPE] = false;
        if (ttype_ == TTYPE_ASKED)
            ttype_ = TTYPE_REFUSED;
    } else if (verb == DO) {
        reply(WONT, OPT_TTYPE);  // the door has no type to tell
    }
}

// IAC SB TERMINAL-TYPE IS name IAC SE: the first answer is the type.
void TelnetCodec::end_subnegotiation() {
    if (sub_len_ < 2 || sub_[0] != OPT_TTYPE || sub_[1] != TTYPE_IS || ttype_ != TTYPE_ASKED)
        return;
    std::size_t n = sub_len_ - 2;
    std::memcpy(ttype_name_, sub_ + 2, n);
    ttype_name_[n] = '\0';
    ttype_ = TTYPE_ANSWERED;
}

// A newer answer about the same option and side replaces one not yet sent.
void TelnetCodec::reply(std::uint8_t verb, std::uint8_t option) {
    const int key = answer_key_of(verb, option);
    if (queued_[static_cast<std::size_t>(key)]) {
        for (std::size_t at = partial_; at < reply_len_; at += answer_size(at))
            if (answer_key(at) == key) {
                reply_[at + 1] = verb;
                return;
            }
    }
    const std::uint8_t bytes[] = {IAC, verb, option};
    reply_bytes(bytes, sizeof bytes);
    queued_[static_cast<std::size_t>(key)] = true;
}

// There is always room (see reply_capacity); the check keeps it so.
void TelnetCodec::reply_bytes(const std::uint8_t* bytes, std::size_t n) {
    if (reply_len_ + n > sizeof reply_)
        return;
    std::memcpy(reply_ + reply_len_, bytes, n);
    reply_len_ += n;
}

// The queued answer that starts at `at`: its length, and its option and
// side as reply() keys them (-1 for the terminal-type request).
std::size_t TelnetCodec::answer_size(std::size_t at) const { return reply_[at + 1] == SB ? 6 : 3; }

int TelnetCodec::answer_key(std::size_t at) const {
    return reply_[at + 1] == SB ? -1 : answer_key_of(reply_[at + 1], reply_[at + 2]);
}

}  // namespace host
