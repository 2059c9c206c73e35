// The in-place string helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/text.h"

namespace {

struct Case {
    const char* in;
    const char* out;
};

// Runs op on a copy of in inside a larger buffer and checks that the result
// is the same address, holds out, and nothing after the terminator moved.
template <typename Op>
void check(Op op, const Case& c) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    std::size_t n = std::strlen(c.in);
    std::memcpy(buf, c.in, n + 1);
    EXPECT_EQ(op(buf), buf) << c.in;
    EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    for (std::size_t i = n + 1; i < sizeof buf; ++i)
        ASSERT_EQ(buf[i], '#') << "written past the terminator of \"" << c.in << '"';
}

TEST(TextTest, StripEolRemovesAnyMixOfLineEndsFromTheEndOnly) {
    const Case cases[] = {
        {"text\r\n", "text"},   {"text\n\r\n", "text"},  {"text\n\r\r\n", "text"},
        {"\n", ""},             {"", ""},                {"a\rb\nc\n", "a\rb\nc"},
        {"\r\n\r\n", ""},       {"no end", "no end"},    {"blank \n", "blank "},
    };
    for (const Case& c : cases)
        check(strip_eol, c);
}

TEST(TextTest, StripLeadingMovesTheTextDownOverBlanksOnly) {
    const Case cases[] = {
        {"   two words ", "two words "}, {"\t tab", "\t tab"}, {"    ", ""},
        {"", ""},                        {"x", "x"},          {" \tx", "\tx"},
    };
    for (const Case& c : cases)
        check(strip_leading, c);
}

TEST(TextTest, StripTrailingRemovesBlanksOnly) {
    const Case cases[] = {
        {"     ", ""}, {"", ""}, {"word  ", "word"}, {"tab\t", "tab\t"}, {"a \t ", "a \t"},
        {" lead", " lead"},
    };
    for (const Case& c : cases)
        check(strip_trailing, c);
}

TEST(TextTest, FindNocaseReturnsTheFirstMatchWithinText) {
    const char* text = "Hello World";
    EXPECT_EQ(find_nocase(text, "wORLD"), text + 6);
    EXPECT_EQ(find_nocase(text, "l"), text + 2);
    EXPECT_EQ(find_nocase(text, "HELLO WORLD"), text);
    EXPECT_EQ(find_nocase(text, "World!"), nullptr);  // longer than the rest
    EXPECT_EQ(find_nocase(text, "xyz"), nullptr);
    const char* repeat = "aaab";
    EXPECT_EQ(find_nocase(repeat, "AAB"), repeat + 1);
}

TEST(TextTest, FindNocaseWithAnEmptyPatternOrText) {
    const char* text = "abc";
    EXPECT_EQ(find_nocase(text, ""), text);
    EXPECT_EQ(find_nocase("", ""), nullptr);
    EXPECT_EQ(find_nocase("", "a"), nullptr);
}

TEST(TextTest, FindNocaseFoldsOnlyTheLettersAToZ) {
    // Bytes that differ only in bit 5 match only when they are letters.
    EXPECT_EQ(find_nocase("[", "{"), nullptr);
    EXPECT_EQ(find_nocase("@", "`"), nullptr);
    EXPECT_EQ(find_nocase("\x82", "\xA2"), nullptr);  // PC code page letters stay as they are
    const char* pc = "caf\x82";
    EXPECT_EQ(find_nocase(pc, "CAF\x82"), pc);
    EXPECT_EQ(find_nocase(pc, "CAF\x90"), nullptr);
}

}  // namespace
