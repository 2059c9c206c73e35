// The PC character set as Unicode and UTF-8.
#include "host/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf8(std::uint8_t byte) {
    char buf[4];
    return std::string(buf, host::cp437_to_utf8(byte, buf));
}

TEST(Cp437, ShowsEachByteAsThePcDoes) {
    struct {
        std::uint8_t byte;
        const char* shown;
    } samples[] = {
        {0x00, " "},  {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x04, "♦"},
        {0x07, "•"},  {0x0D, "♪"}, {0x10, "►"}, {0x18, "↑"}, {0x1A, "→"},
        {0x1B, "←"},  {0x1F, "▼"}, {'A', "A"},  {'~', "~"},  {0x7F, "⌂"},
        {0x80, "Ç"},  {0x81, "ü"}, {0x82, "é"}, {0x8E, "Ä"}, {0x9B, "¢"},
        {0xA4, "ñ"},  {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xB3, "│"},
        {0xBA, "║"},  {0xBB, "╗"}, {0xC4, "─"}, {0xC5, "┼"}, {0xC9, "╔"},
        {0xCD, "═"},  {0xCE, "╬"}, {0xDA, "┌"}, {0xDB, "█"}, {0xDC, "▄"},
        {0xDF, "▀"},  {0xE1, "ß"}, {0xE3, "π"}, {0xF8, "°"}, {0xFE, "■"},
        {0xFF, "\u00A0"},
    };
    for (const auto& s : samples)
        EXPECT_EQ(utf8(s.byte), s.shown) << "byte " << int(s.byte);
}

TEST(Cp437, FindsTheByteOfACharacterAbove7Fh) {
    for (int b = 0x80; b <= 0xFF; ++b)
        EXPECT_EQ(host::cp437_from_unicode(host::cp437_to_unicode(static_cast<std::uint8_t>(b))), b);
    EXPECT_EQ(host::cp437_from_unicode(U'A'), 0);       // ASCII is not looked up
    EXPECT_EQ(host::cp437_from_unicode(U'\u263A'), 0);  // nor the control glyphs
    EXPECT_EQ(host::cp437_from_unicode(U'\u20AC'), 0);  // the euro sign is not there
}

TEST(Cp437, EncodesEveryLengthOfUtf8) {
    char buf[4];
    EXPECT_EQ(std::string(buf, host::utf8_encode(U'\U0001F600', buf)), "\xF0\x9F\x98\x80");
    EXPECT_EQ(std::string(buf, host::utf8_encode(U'\u00E9', buf)), "\xC3\xA9");
}

}  // namespace
