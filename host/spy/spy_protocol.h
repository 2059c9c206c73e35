// What a door and a viewer say to each other over a spy socket. The socket
// keeps message boundaries (SOCK_SEQPACKET): one message, one record, the
// first byte its kind.
//
//   door to viewer   'F' facts: who the door serves, sent on connecting
//                    'S' the screen: size, cursor, and every cell
//                    'E' the end: how the door ended
//                    'R' refused, with the reason as text
//   viewer to door   'A' attach: send me the screen as it changes
//                    'K' keys: (scan code, character) pairs
//
// Numbers are little-endian. Each side checks every message it reads
// against these layouts and drops what does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/sysop/key_decoder.h"
#include "pc/video.h"

namespace host::spy {

enum Kind : std::uint8_t {
    facts_kind = 'F',
    screen_kind = 'S',
    end_kind = 'E',
    refused_kind = 'R',
    attach_kind = 'A',
    keys_kind = 'K',
};

struct Facts {
    int node = 0;
    std::int32_t pid = 0;
    std::int32_t minutes_left = 0;
    bool on_line = false;
    char caller_name[60] = "";
    char program_name[25] = "";
};
constexpr std::size_t facts_size = 1 + 1 + 1 + 4 + 4 + 60 + 25;

// How a door ended: by exit with a code, or killed by a signal.
struct End {
    bool by_signal = false;
    std::int32_t number = 0;
};
constexpr std::size_t end_size = 1 + 1 + 4;

// The largest message: a screen of the largest size.
constexpr std::size_t screen_header = 5;
constexpr std::size_t max_message = screen_header + pc::Video::max_cols * pc::Video::max_rows * 2;
// The most keys one message carries.
constexpr int max_keys = 32;

std::size_t encode_facts(const Facts& facts, std::uint8_t* out);
bool decode_facts(const std::uint8_t* in, std::size_t n, Facts& facts);

// The screen with its cursor; a cursor off the screen is sent as 255, 255.
std::size_t encode_screen(const pc::Video& video, std::uint8_t* out);
// Makes `video` the screen the message shows.
bool decode_screen(const std::uint8_t* in, std::size_t n, pc::Video& video);

std::size_t encode_end(const End& end, std::uint8_t* out);
bool decode_end(const std::uint8_t* in, std::size_t n, End& end);

// At most `max_keys` keys.
std::size_t encode_keys(const PcKey* keys, int count, std::uint8_t* out);
// The keys of a message; -1 when it is not a keys message.
int decode_keys(const std::uint8_t* in, std::size_t n, PcKey* keys);

}  // namespace host::spy
