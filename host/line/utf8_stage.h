// The translation between the kit's CP437 / ANSI-BBS bytes and a caller on
// a UTF-8, xterm-like terminal: CP437 out as UTF-8, and a screen clear
// that also homes the cursor (such terminals leave it where it was); UTF-8
// in as CP437, characters without a CP437 form dropped, DEL as BS.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/utf8_reader.h"

namespace host {

class Utf8Stage {
public:
    // The most bytes encode() stores for n bytes of the door's output.
    static constexpr std::size_t max_out(std::size_t n) { return 3 * n + 3; }

    // Translates n bytes of the door's output into out (room for max_out(n));
    // returns how many it stored. A clear split between calls still homes.
    std::size_t encode(const std::uint8_t* data, std::size_t n, std::uint8_t* out);
    // Translates n bytes from the caller in place; returns how many remain.
    // A character split between calls is completed by the next.
    std::size_t decode(std::uint8_t* buf, std::size_t n);

private:
    int clear_matched_ = 0;  // how much of ESC [ 2 J has gone by
    Utf8Reader reader_;      // the caller's character being put together
};

}  // namespace host
