// Reading TANDREL_COMn values.
#include "host/line/line_config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::LineChoice;

TEST(LineConfigTest, EveryWayOfReachingTheCaller) {
    struct Case {
        const char* value;
        LineChoice::Kind kind;
        bool telnet;
        int fd;
        const char* where;
        const char* port;
    } cases[] = {
        {"stdio", LineChoice::STDIO, false, -1, "", ""},
        {"telnet:stdio", LineChoice::STDIO, true, -1, "", ""},
        {"fd:0", LineChoice::FD, false, 0, "", ""},
        {"telnet:fd:17", LineChoice::FD, true, 17, "", ""},
        {"tcp:bbs.example.org:2323", LineChoice::TCP, false, -1, "bbs.example.org", "2323"},
        {"telnet:tcp:127.0.0.1:23", LineChoice::TCP, true, -1, "127.0.0.1", "23"},
        {"tcp:[::1]:4000", LineChoice::TCP, false, -1, "::1", "4000"},
        {"unix:/run/bbs/node1.sock", LineChoice::UNIX, false, -1, "/run/bbs/node1.sock", ""},
        {"telnet:unix:/tmp/x", LineChoice::UNIX, true, -1, "/tmp/x", ""},
        {"/dev/ttyS0", LineChoice::DEVICE, false, -1, "/dev/ttyS0", ""},
        {"/dev/ttyUSB1", LineChoice::DEVICE, false, -1, "/dev/ttyUSB1", ""},
        {"handle", LineChoice::HANDLE, false, -1, "", ""},
        {"telnet:handle", LineChoice::HANDLE, true, -1, "", ""},
        {"none", LineChoice::NONE, false, -1, "", ""},
    };
    for (const Case& c : cases) {
        LineChoice choice;
        char error[256];
        ASSERT_TRUE(host::parse_line_choice("TANDREL_COM1", c.value, &choice, error, sizeof error))
            << c.value;
        EXPECT_EQ(choice.kind, c.kind) << c.value;
        EXPECT_EQ(choice.telnet, c.telnet) << c.value;
        EXPECT_EQ(choice.fd, c.fd) << c.value;
        EXPECT_EQ(choice.where, c.where) << c.value;
        EXPECT_STREQ(choice.port, c.port) << c.value;
    }
}

TEST(LineConfigTest, AnythingElseIsAnErrorNamingVariableAndValue) {
    for (const char* value :
         {"", "STDIO", "com1", "fd:", "fd:x", "fd:-1", "fd:99999999999", "tcp:host",
          "tcp::23", "tcp:host:0", "tcp:host:65536", "tcp:host:http", "unix:", "telnet:",
          "telnet:none", "telnet:telnet:stdio", "dev/ttyS0", "none "}) {
        LineChoice choice;
        char error[512];
        EXPECT_FALSE(host::parse_line_choice("TANDREL_COM3", value, &choice, error, sizeof error))
            << value;
        EXPECT_NE(std::string(error).find("TANDREL_COM3=\"" + std::string(value) + "\""),
                  std::string::npos)
            << error;
    }
}

// A host or path may be as long as a path can be (4095 characters), and no
// longer: the lines copy it into buffers of that size.
TEST(LineConfigTest, AHostOrPathUpToAPathsLength) {
    const std::string longest(4095, 'x');
    const struct {
        std::string value;
        bool ok;
    } cases[] = {
        {"unix:" + longest, true},        {"unix:" + longest + "x", false},
        {"/" + longest.substr(1), true},  {"/" + longest, false},
        {"tcp:" + longest + ":23", true}, {"tcp:" + longest + "x:23", false},
    };
    for (const auto& c : cases) {
        LineChoice choice;
        char error[64];
        EXPECT_EQ(host::parse_line_choice("TANDREL_COM1", c.value.c_str(), &choice, error, sizeof error),
                  c.ok)
            << c.value.size();
        if (c.ok) {
            EXPECT_EQ(choice.where.size(), longest.size());
        }
    }
}

TEST(LineConfigTest, CallerTerminalSettings) {
    const struct {
        const char* value;
        bool ok;
        LineChoice::Term term;
    } cases[] = {
        {"auto", true, LineChoice::AUTO},   {"cp437", true, LineChoice::CP437},
        {"utf8", true, LineChoice::UTF8},   {"UTF-8", false, LineChoice::AUTO},
        {"", false, LineChoice::AUTO},      {"xterm", false, LineChoice::AUTO},
    };
    for (const auto& c : cases) {
        LineChoice choice;
        char error[512] = "";
        EXPECT_EQ(host::parse_term_choice("TANDREL_TERM2", c.value, &choice, error, sizeof error),
                  c.ok)
            << c.value;
        EXPECT_EQ(choice.term, c.term) << c.value;
        if (!c.ok) {
            EXPECT_NE(std::string(error).find("TANDREL_TERM2=\"" + std::string(c.value) + "\""),
                      std::string::npos)
                << error;
        }
    }
}

TEST(LineConfigTest, AnErrorNeverOverrunsItsBuffer) {
    std::string huge(10000, 'z');
    LineChoice choice;
    char error[32];
    EXPECT_FALSE(host::parse_line_choice("TANDREL_COM1", huge.c_str(), &choice, error, sizeof error));
    EXPECT_EQ(std::string(error).size(), sizeof error - 1);
}

}  // namespace
