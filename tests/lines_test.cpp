// Binding the FOSSIL ports to the lines the environment names.
#include "host/lines.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <string>

#include "tests/line_helpers.h"

namespace {

using namespace linetest;

class LinesTest : public ::testing::Test {
protected:
    ~LinesTest() override {
        for (int n = 1; n <= 8; ++n)
            unsetenv(("TANDREL_COM" + std::to_string(n)).c_str());
        char error[256];
        host::attach_lines(m.fossil, error, sizeof error);  // back to defaults
    }
    QuickHost h;
    pc::Machine m{h};
};

TEST_F(LinesTest, EachPortGetsTheLineItsVariableNames) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    setenv("TANDREL_COM2", ("fd:" + std::to_string(sv[0])).c_str(), 1);
    setenv("TANDREL_COM3", "none", 1);
    char error[256];
    ASSERT_TRUE(host::attach_lines(m.fossil, error, sizeof error)) << error;
    EXPECT_NE(m.fossil.line(0), nullptr);  // unset: stdio, not yet taken
    EXPECT_FALSE(host::line_uses_fd(0));
    EXPECT_EQ(m.fossil.line(2), nullptr);
    EXPECT_NE(fossil(0x04, 0, 2).ax, 0x1954);  // none: no driver answers
    EXPECT_EQ(fossil(0x04, 0, 1).ax, 0x1954);
    EXPECT_TRUE(host::line_uses_fd(sv[0]));
    send("COM2", 1);
    EXPECT_EQ(read_fd(sv[1], 4), "COM2");
    m.fossil.attach(1, nullptr);
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST_F(LinesTest, AnUnknownValueIsAStartUpError) {
    setenv("TANDREL_COM4", "modem", 1);
    char error[256];
    EXPECT_FALSE(host::attach_lines(m.fossil, error, sizeof error));
    EXPECT_NE(std::string(error).find("TANDREL_COM4=\"modem\""), std::string::npos) << error;
}

}  // namespace
