// The telnet state machine.
#include "host/telnet_codec.h"

#include <cstring>
#include <initializer_list>

namespace host {

using namespace telnet;

namespace {
// What the door does: echo, no go-aheads, 8-bit data.
bool door_does(std::uint8_t option) { return option == OPT_ECHO || option == OPT_SGA || option == OPT_BINARY; }
// What the caller may do: no go-aheads, 8-bit data.
bool caller_may(std::uint8_t option) { return option == OPT_SGA || option == OPT_BINARY; }
}  // namespace

void TelnetCodec::offer() {
    for (std::uint8_t option : {OPT_ECHO, OPT_SGA}) {
        ours_[option] = offered_[option] = true;
        reply(WILL, option);
    }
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
            break;
        case SUB_IAC:
            state_ = b == SE ? DATA : SUB;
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

void TelnetCodec::replies_sent(std::size_t n) {
    std::memmove(reply_, reply_ + n, reply_len_ - n);
    reply_len_ -= n;
}

// Answers only what changes a state, so two ends never loop.
void TelnetCodec::negotiate(std::uint8_t verb, std::uint8_t option) {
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

// A caller that floods negotiation gets no more answers than fit.
void TelnetCodec::reply(std::uint8_t verb, std::uint8_t option) {
    if (reply_len_ + 3 > sizeof reply_)
        return;
    reply_[reply_len_++] = IAC;
    reply_[reply_len_++] = verb;
    reply_[reply_len_++] = option;
}

}  // namespace host
