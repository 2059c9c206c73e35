// Reading TANDREL_COMn values.
#include "host/line_config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::LineSpec;

TEST(LineConfigTest, EveryWayOfReachingTheCaller) {
    struct Case {
        const char* value;
        LineSpec::Kind kind;
        bool telnet;
        int fd;
        const char* where;
        const char* port;
    } cases[] = {
        {"stdio", LineSpec::STDIO, false, -1, "", ""},
        {"telnet:stdio", LineSpec::STDIO, true, -1, "", ""},
        {"fd:0", LineSpec::FD, false, 0, "", ""},
        {"telnet:fd:17", LineSpec::FD, true, 17, "", ""},
        {"tcp:bbs.example.org:2323", LineSpec::TCP, false, -1, "bbs.example.org", "2323"},
        {"telnet:tcp:127.0.0.1:23", LineSpec::TCP, true, -1, "127.0.0.1", "23"},
        {"tcp:[::1]:4000", LineSpec::TCP, false, -1, "::1", "4000"},
        {"unix:/run/bbs/node1.sock", LineSpec::UNIX, false, -1, "/run/bbs/node1.sock", ""},
        {"telnet:unix:/tmp/x", LineSpec::UNIX, true, -1, "/tmp/x", ""},
        {"/dev/ttyS0", LineSpec::DEVICE, false, -1, "/dev/ttyS0", ""},
        {"/dev/ttyUSB1", LineSpec::DEVICE, false, -1, "/dev/ttyUSB1", ""},
        {"none", LineSpec::NONE, false, -1, "", ""},
    };
    for (const Case& c : cases) {
        LineSpec spec;
        char error[256];
        ASSERT_TRUE(host::parse_line_spec("TANDREL_COM1", c.value, &spec, error, sizeof error))
            << c.value;
        EXPECT_EQ(spec.kind, c.kind) << c.value;
        EXPECT_EQ(spec.telnet, c.telnet) << c.value;
        EXPECT_EQ(spec.fd, c.fd) << c.value;
        EXPECT_STREQ(spec.where, c.where) << c.value;
        EXPECT_STREQ(spec.port, c.port) << c.value;
    }
}

TEST(LineConfigTest, AnythingElseIsAnErrorNamingVariableAndValue) {
    for (const char* value :
         {"", "STDIO", "com1", "fd:", "fd:x", "fd:-1", "fd:99999999999", "tcp:host",
          "tcp::23", "tcp:host:0", "tcp:host:65536", "tcp:host:http", "unix:", "telnet:",
          "telnet:none", "telnet:telnet:stdio", "dev/ttyS0", "none "}) {
        LineSpec spec;
        char error[512];
        EXPECT_FALSE(host::parse_line_spec("TANDREL_COM3", value, &spec, error, sizeof error))
            << value;
        EXPECT_NE(std::string(error).find("TANDREL_COM3=\"" + std::string(value) + "\""),
                  std::string::npos)
            << error;
    }
}

TEST(LineConfigTest, AnErrorNeverOverrunsItsBuffer) {
    std::string huge(10000, 'z');
    LineSpec spec;
    char error[32];
    EXPECT_FALSE(host::parse_line_spec("TANDREL_COM1", huge.c_str(), &spec, error, sizeof error));
    EXPECT_EQ(std::string(error).size(), sizeof error - 1);
}

}  // namespace
