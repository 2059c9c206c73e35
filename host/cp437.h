// The PC character set (code page 437) as Unicode, for showing video memory
// and typed characters on a UTF-8 terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The character the PC shows for `byte`: the control range 01h-1Fh and 7Fh
// as their glyphs (smileys, arrows, ...). 00h shows as a blank, FFh as a
// no-break space.
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte 80h-FFh that shows `cp`, or 0 when no byte above 7Fh shows it.
std::uint8_t cp437_from_unicode(char32_t cp);

// Encodes `cp` as UTF-8 into out (room for 4 bytes); returns the length.
std::size_t utf8_encode(char32_t cp, char* out);

// The UTF-8 form of the PC character `byte`; returns the length (1 to 3).
inline std::size_t cp437_to_utf8(std::uint8_t byte, char* out) {
    return utf8_encode(cp437_to_unicode(byte), out);
}

}  // namespace host
