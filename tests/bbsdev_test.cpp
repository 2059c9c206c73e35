// BBSDEV.DRP: what each line means, and the files that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "tests/drop_fixture.h"

using namespace droptest;

namespace {

class BbsdevTest : public DropFileTest {
protected:
    // ENiGMA's fixture with line n (from 1) replaced; loaded by its path.
    int load_with(int n, const std::string& text) {
        std::vector<std::string> lines = fixture_lines("bbsdev_enigma.drp");
        lines[n - 1] = text;
        door = DoorSession{};
        m.host.out.clear();
        return load(put("BBSDEV.DRP", join_lines(lines)));
    }
};

TEST_F(BbsdevTest, CommunicationsTypeAndParameterChooseTheLine) {
    const struct {
        const char *type, *parameter;
        std::uint32_t baud;
        std::int32_t handle;
        std::uint8_t com_port;
    } cases[] = {
        {"local", "", 0, -1, 0},
        {"LOCAL", "", 0, -1, 0},
        {"stdio", "", 38400, -1, 0},
        {"socket", "7", 38400, 7, 0},
        {"socket", "0", 38400, 0, 0},
        {"serial", "4", 38400, -1, 0},
        {"winserial", "4", 38400, -1, 0},
        {"uart", "03F8,4", 38400, -1, 0},
        {"fossil", "1", 38400, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.parameter);
        std::vector<std::string> lines = fixture_lines("bbsdev_enigma.drp");
        lines[1] = c.type;
        lines[2] = c.parameter;
        door = DoorSession{};
        ASSERT_EQ(load(put("BBSDEV.DRP", join_lines(lines))), -1) << m.host.out;
        EXPECT_EQ(door.baud, c.baud);
        EXPECT_EQ(door.comm_handle, c.handle);
        EXPECT_EQ(door.com_port, c.com_port);
    }
}

// The layout is strict where a wrong reading would serve the caller wrong:
// the version, the line, the logoff time. The door ends with 101 and says
// which line is at fault; nothing of the file stays in the record.
TEST_F(BbsdevTest, FilesThatCannotBeReadRightAreRefused) {
    const struct {
        int line;
        const char* text;
        const char* says;
    } cases[] = {
        {1, "2.0", "BBSDEV.DRP line 1: version \"2.0\" is not one this door reads (1.x)"},
        {1, "1", "BBSDEV.DRP line 1: version \"1\" is not one this door reads (1.x)"},
        {1, "10.0", "BBSDEV.DRP line 1: version \"10.0\" is not one this door reads (1.x)"},
        {1, "1.x", "BBSDEV.DRP line 1: version \"1.x\" is not one this door reads (1.x)"},
        {1, "", "BBSDEV.DRP line 1: version \"\" is not one this door reads (1.x)"},
        {2, "telnet", "BBSDEV.DRP line 2: \"telnet\" is not a communications type this door knows"},
        {2, "", "BBSDEV.DRP line 2: \"\" is not a communications type this door knows"},
        {3, "", "BBSDEV.DRP line 3: \"\" is not the socket's descriptor"},  // line 2 made socket
        {3, "-1", "BBSDEV.DRP line 3: \"-1\" is not the socket's descriptor"},
        {3, "99999999999", "BBSDEV.DRP line 3: \"99999999999\" is not the socket's descriptor"},
        {11, "2027-01-15T07:59:59Z", "BBSDEV.DRP line 11: the logoff time 2027-01-15T07:59:59Z has passed"},
        {11, "2027-01-15T08:00:00Z", "BBSDEV.DRP line 11: the logoff time 2027-01-15T08:00:00Z has passed"},
        {11, "2027-01-15 09:00:00", "BBSDEV.DRP line 11: \"2027-01-15 09:00:00\" is not a logoff time (YYYY-MM-DDTHH:MM:SSZ)"},
        {11, "2027-13-01T09:00:00Z", "BBSDEV.DRP line 11: \"2027-13-01T09:00:00Z\" is not a logoff time (YYYY-MM-DDTHH:MM:SSZ)"},
        {11, "2027-01-15T09:00:00+01:00", "BBSDEV.DRP line 11: \"2027-01-15T09:00:00+01:00\" is not a logoff time (YYYY-MM-DDTHH:MM:SSZ)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": \"" << c.text << '"');
        std::vector<std::string> lines = fixture_lines("bbsdev_enigma.drp");
        lines[c.line - 1] = c.text;
        if (c.line == 3)
            lines[1] = "socket";
        door = DoorSession{};
        door.time_end = kNow + 1800;  // as start-up leaves it
        m.host.out.clear();
        EXPECT_EQ(load(put("BBSDEV.DRP", join_lines(lines))), EXIT_NO_DROP_FILE);
        EXPECT_EQ(m.host.out.rfind("\n" + std::string(c.says) + "\nTried", 0), 0u) << m.host.out;
        EXPECT_STREQ(drop_file.refusal, c.says);
        DoorSession want;
        want.time_end = kNow + 1800;
        expect_record(want);
    }

    // A file cut short is refused too.
    std::vector<std::string> lines = fixture_lines("bbsdev_enigma.drp");
    lines.resize(18);
    EXPECT_EQ(load(put("BBSDEV.DRP", join_lines(lines))), EXIT_NO_DROP_FILE);
    EXPECT_STREQ(drop_file.refusal, "BBSDEV.DRP has 18 lines; version 1 has 19");
}

TEST_F(BbsdevTest, LaterMinorVersionsAndExtraLinesAreRead) {
    std::vector<std::string> lines = fixture_lines("bbsdev_enigma.drp");
    lines[0] = "1.12";
    lines.push_back("a line of version 1.12");
    ASSERT_EQ(load(put("BBSDEV.DRP", join_lines(lines, "\n"))), -1) << m.host.out;
    EXPECT_STREQ(door.caller_name, "wavecrest");
    EXPECT_EQ(door.node, 3);
}

TEST_F(BbsdevTest, LogoffTimeIsTheDeadline) {
    const struct {
        const char* text;
        std::time_t end;
    } cases[] = {
        {"2027-01-15T08:00:01Z", kNow + 1},
        {"2027-01-15T09:30:00Z", kNow + 5400},
        {"2028-02-29T08:00:00Z", kNow + 410 * 86400},  // a leap day
        {"", kNow + 546 * 60},                          // no limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(load_with(11, c.text), -1) << m.host.out;
        EXPECT_EQ(door.time_end, c.end);
    }
}

TEST_F(BbsdevTest, AccessLevelScreenAnsiAndNode) {
    const std::string long_alias(70, 'n');
    const struct {
        int line;
        const char* text;
        void (*check)();
    } cases[] = {
        {17, "sysop", [] { EXPECT_EQ(door.security, 255); }},
        {17, "cosysop", [] { EXPECT_EQ(door.security, 254); }},
        {17, "20", [] { EXPECT_EQ(door.security, 20); }},
        {17, "99999999999", [] { EXPECT_EQ(door.security, 32767); }},
        {6, "0", [] { EXPECT_EQ(door.caller_cols, 0); }},
        {6, "65535", [] { EXPECT_EQ(door.caller_cols, 65535); }},
        {6, "65536", [] { EXPECT_EQ(door.caller_cols, 0); }},
        {6, "wide", [] { EXPECT_EQ(door.caller_cols, 0); }},
        {7, "300", [] {
             EXPECT_EQ(door.caller_rows, 300);
             EXPECT_EQ(door.page_len, 24);  // more than the page length holds
         }},
        {8, "N", [] { EXPECT_EQ(door.ansi, 0); }},
        {8, "y", [] { EXPECT_EQ(door.ansi, 0); }},
        {18, "255", [] { EXPECT_EQ(door.node, 255); }},
        {18, "256", [] { EXPECT_EQ(door.node, 1); }},  // not a node this door can have
        {12, "utf-8", [] { EXPECT_STREQ(door.caller_charset, "utf-8"); }},
        {4, long_alias.c_str(), [] {
             EXPECT_EQ(std::string(door.alias), std::string(60, 'n'));
             EXPECT_EQ(std::string(door.caller_name), std::string(59, 'n'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": \"" << c.text << '"');
        ASSERT_EQ(load_with(c.line, c.text), -1) << m.host.out;
        c.check();
    }
}

// Not what the layout allows, but harmless to read past: a byte-order mark,
// and blanks around values.
TEST_F(BbsdevTest, ByteOrderMarkAndBlanksAreForgiven) {
    ASSERT_EQ(load_with(1, "\xEF\xBB\xBF" "1.0"), -1) << m.host.out;
    EXPECT_EQ(drop_file.quirks, QUIRK_BYTE_ORDER_MARK);
    ASSERT_EQ(load_with(4, "  wavecrest \t"), -1);
    EXPECT_STREQ(door.alias, "wavecrest");
    EXPECT_EQ(drop_file.quirks, 0);
}

}  // namespace
