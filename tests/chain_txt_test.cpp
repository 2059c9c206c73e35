// CHAIN.TXT: whether the caller is remote, the rate, the screen and the
// seconds left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "tests/drop_fixture.h"

using namespace droptest;

namespace {

using ChainTxtTest = DropFileTest;

TEST_F(ChainTxtTest, LinesThatDecideTheSession) {
    const struct {
        int line;
        const char* text;
        void (*check)();
    } cases[] = {
        {15, "0", [] { EXPECT_EQ(door.baud, 0u); }},  // at the BBS's console, whatever the rate
        {20, "KB", [] { EXPECT_EQ(door.baud, 38400u); }},  // no rate of the caller: the port's
        {20, "115200", [] { EXPECT_EQ(door.baud, 115200u); }},
        {16, "   59.99", [] { EXPECT_EQ(door.time_end, kNow + 59); }},
        {16, "-5", [] { EXPECT_EQ(door.time_end, kNow - 5); }},
        {9, "0", [] { EXPECT_EQ(door.caller_cols, 0); }},
        {10, "300", [] {
             EXPECT_EQ(door.caller_rows, 300);
             EXPECT_EQ(door.page_len, 24);
         }},
        {14, "0", [] { EXPECT_EQ(door.ansi, 0); }},
        {21, "3", [] { EXPECT_EQ(door.com_port, 2); }},
        {3, "", [] {
             EXPECT_STREQ(door.caller_name, "");
             EXPECT_STREQ(door.first_name, "");
         }},
    };
    std::vector<std::string> base = fixture_lines("chain_wwiv.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": \"" << c.text << '"');
        std::vector<std::string> lines = base;
        lines[c.line - 1] = c.text;
        door = DoorSession{};
        ASSERT_EQ(load(put("CHAIN.TXT", join_lines(lines, "\n"))), -1);
        c.check();
    }
}

// A file cut short keeps what it gave, and the rate as it was.
TEST_F(ChainTxtTest, ShortFileKeepsWhatItGave) {
    std::vector<std::string> lines = fixture_lines("chain_wwiv.txt");
    lines.resize(12);
    door.baud = 19200;
    door.time_end = kNow + 1800;
    ASSERT_EQ(load(put("CHAIN.TXT", join_lines(lines))), -1);
    EXPECT_STREQ(door.caller_name, "Marta Kowalczyk");
    EXPECT_EQ(door.caller_rows, 25);
    EXPECT_EQ(door.security, 50);
    EXPECT_EQ(door.baud, 19200u);
    EXPECT_EQ(door.time_end, kNow + 1800);
    EXPECT_EQ(door.ansi, 0);
}

}  // namespace
