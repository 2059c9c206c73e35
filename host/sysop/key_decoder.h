// Turns the bytes a sysop's terminal sends into the keys a PC keyboard would
// give: (scan code, character) pairs for the BIOS keyboard buffer.
//
// Understands what xterm, the Linux console, tmux and screen send: CSI and
// SS3 cursor and function keys (modifiers are dropped), ESC [ n ~ editing
// keys, the Linux console's ESC [ [ A..E, Alt as ESC before a key, and UTF-8
// characters that the PC character set has. Unknown sequences are dropped
// whole. A lone ESC can not be told from the start of a sequence until a
// short wait has passed: waiting() says a wait is due, and timeout() is to
// be called once it has passed with no further byte.
#pragma once

#include <cstdint>

#include "host/utf8_reader.h"

namespace host {

struct PcKey {
    std::uint8_t scan;
    std::uint8_t ch;  // 0 for an extended key
    bool operator==(const PcKey&) const = default;
};

// The keys that one byte (or the end of a wait) completes: at most two, when
// a pending Escape is cut short by a byte that is a key of its own.
struct PcKeys {
    PcKey key[2];
    int count = 0;
    void add(PcKey k) { key[count++] = k; }
};

class KeyDecoder {
public:
    // How long a lone ESC waits for the rest of a sequence.
    static constexpr int escape_wait_ms = 50;

    PcKeys feed(std::uint8_t byte);
    // True while a started sequence waits for its next byte.
    bool waiting() const { return state_ != State::ground; }
    // The wait ran out: a lone ESC is the Escape key, ESC O is Alt-O, any
    // other unfinished sequence is dropped.
    PcKeys timeout();

private:
    enum class State { ground, escape, csi, csi_bracket, ss3, utf8 };

    void ground(std::uint8_t byte, PcKeys& out);
    void escape(std::uint8_t byte, PcKeys& out);
    void csi(std::uint8_t byte, PcKeys& out);
    void ss3(std::uint8_t byte, PcKeys& out);
    void utf8(std::uint8_t byte, PcKeys& out);
    void start_utf8(std::uint8_t byte);
    PcKey csi_key(std::uint8_t final_byte) const;

    void start(State state);
    bool parameter(std::uint8_t byte);
    void count_byte();

    State state_ = State::ground;
    int length_ = 0;         // bytes after ESC [ or ESC O (counted to 2)
    int param_ = 0;          // first number of the sequence (0 when none)
    bool first_field_ = true;  // digits still belong to the first number
    bool bad_ = false;       // the sequence can no longer be a key
    Utf8Reader reader_;      // a typed UTF-8 character being put together
};

}  // namespace host
