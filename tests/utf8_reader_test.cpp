// UTF-8 characters put together into CP437 bytes, byte by byte.
#include "host/utf8_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds bytes as the sysop's terminal or a caller would and collects the
// finished characters; bytes below 80h pass as themselves.
std::string read_all(const std::string& bytes) {
    host::Utf8Reader reader;
    std::string out;
    for (unsigned char b : bytes) {
        std::uint8_t ch;
        if (reader.busy() && reader.add(b, &ch)) {
            if (ch)
                out += static_cast<char>(ch);
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            reader.start(b);
        }
    }
    return out;
}

TEST(Utf8Reader, PutsCharactersTogetherAndDropsWhatHasNoForm) {
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"two bytes", "\xC3\xA9", "\x82"},             // é
        {"three bytes", "\xE2\x94\x8C", "\xDA"},        // ┌
        {"four bytes, no CP437 form", "\xF0\x9F\x98\x80x", "x"},
        {"overlong", "\xE0\x83\xA9x", "x"},  // é in three bytes
        {"cut short", "\xC3" "a", "a"},
        {"stray continuation", "\xA9" "b", "b"},
        {"byte that begins nothing", "\xC0\xFF" "c", "c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_all(c.in), c.out) << c.name;
}

}  // namespace
