// CALLINFO.BBS: the local or remote line, the port, and the older, shorter
// form with a rate code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "tests/drop_fixture.h"

using namespace droptest;

namespace {

using CallinfoTest = DropFileTest;

TEST_F(CallinfoTest, LocalRemoteAndPort) {
    const struct {
        int line;
        const char* text;
        void (*check)();
    } cases[] = {
        {28, "LOCAL", [] { EXPECT_EQ(door.baud, 0u); }},
        {28, "local", [] { EXPECT_EQ(door.baud, 0u); }},
        {31, "57600", [] { EXPECT_EQ(door.baud, 57600u); }},
        {29, "COM2", [] { EXPECT_EQ(door.com_port, 1); }},
        {29, "com3", [] { EXPECT_EQ(door.com_port, 2); }},
        {29, "4", [] { EXPECT_EQ(door.com_port, 3); }},
        {29, "COM0", [] { EXPECT_EQ(door.com_port, 0); }},
        {6, "MONO", [] { EXPECT_EQ(door.ansi, 0); }},
        {35, "0", [] { EXPECT_EQ(door.node, 1); }},
    };
    std::vector<std::string> base = fixture_lines("callinfo_synchronet.bbs");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": \"" << c.text << '"');
        std::vector<std::string> lines = base;
        lines[c.line - 1] = c.text;
        door = DoorSession{};
        ASSERT_EQ(load(put("CALLINFO.BBS", join_lines(lines, "\n"))), -1);
        c.check();
    }
}

// Writers that stop before line 28 give the rate as a code on line 2.
TEST_F(CallinfoTest, RateCodeOfTheShortForm) {
    const struct {
        const char* code;
        std::uint32_t baud;
    } cases[] = {{"5", 0}, {"0", 2400}, {"1", 300}, {"3", 9600}, {"4", 19200}, {"6", 38400}, {"9", 38400}};
    std::vector<std::string> base = fixture_lines("callinfo_synchronet.bbs");
    base.resize(26);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<std::string> lines = base;
        lines[1] = c.code;
        door = DoorSession{};
        ASSERT_EQ(load(put("CALLINFO.BBS", join_lines(lines))), -1);
        EXPECT_EQ(door.baud, c.baud);
        EXPECT_EQ(door.page_len, 43);
    }
}

}  // namespace
