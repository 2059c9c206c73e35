// The copy of the door's standard output that goes to the BBS's log.
#include "host/sysop/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string plain(const std::vector<std::string>& writes, bool finish = true) {
    host::PlainText filter;
    std::string out;
    for (const std::string& w : writes)
        filter.feed(w.data(), w.size(), out);
    if (finish)
        filter.finish(out);
    return out;
}

TEST(PlainText, KeepsTheKitsMessagesAsLogLines) {
    struct {
        std::vector<std::string> writes;
        std::string log;
    } cases[] = {
        {{"\nCouldn't open drop file"}, "Couldn't open drop file\n"},
        {{"\n\x04 Lost carrier...\n"}, "\u2666 Lost carrier...\n"},
        {{"\nFossil not responding...RTFM.\n"}, "Fossil not responding...RTFM.\n"},
        {{"\r\nKeyboard timeout. Returning to BBS\r\n"}, "Keyboard timeout. Returning to BBS\n"},
        {{"one\r\n\r\n\ntwo\rthree"}, "one\ntwo\nthree\n"},
        {{"tab\there\a\b"}, "tab\there\n"},
        {{"caf\x82 \xcd\xcd"}, "caf\u00e9 \u2550\u2550\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plain(c.writes), c.log) << testing::PrintToString(c.writes[0]);
}

TEST(PlainText, StripsEscapeSequencesEvenWhenSplit) {
    EXPECT_EQ(plain({"\x1b[0;1;37m\x1b[44mHello\x1b[0m\x1b[2J"}), "Hello\n");
    EXPECT_EQ(plain({"\x1b[0;2;37m\n"}), "");  // the shut-down's reset leaves nothing
    EXPECT_EQ(plain({"A\x1b", "[1;", "31mB\x1b", "cC"}), "ABC\n");
    EXPECT_EQ(plain({"\x1b[s\x1b[25;1HX\x1b[u"}), "X\n");
}

TEST(PlainText, LeavesALineOpenUntilItEnds) {
    EXPECT_EQ(plain({"Lost ", "carrier"}, false), "Lost carrier");
    EXPECT_EQ(plain({"\n"}, false), "");
    EXPECT_EQ(plain({}), "");
}

}  // namespace
