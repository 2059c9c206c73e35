// Binding the FOSSIL ports to the lines the environment names.
#include "host/line/lines.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/line_helpers.h"

namespace {

using namespace linetest;

class LinesTest : public ::testing::Test {
protected:
    ~LinesTest() override {
        for (int n = 1; n <= 8; ++n) {
            unsetenv(("TANDREL_COM" + std::to_string(n)).c_str());
            unsetenv(("TANDREL_TERM" + std::to_string(n)).c_str());
        }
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
    EXPECT_FALSE(host::line_reaches(0));
    EXPECT_EQ(m.fossil.line(2), nullptr);
    EXPECT_NE(fossil(0x04, 0, 2).ax, 0x1954);  // none: no driver answers
    EXPECT_EQ(fossil(0x04, 0, 1).ax, 0x1954);
    EXPECT_TRUE(host::line_reaches(sv[0]));
    send("COM2", 1);
    EXPECT_EQ(read_fd(sv[1], 4), "COM2");
    m.fossil.attach(1, nullptr);
    ::close(sv[0]);
    ::close(sv[1]);
}

// Function 1Fh with the descriptor a DOOR32.SYS names in BX.
pc::Regs bind_handle(int fd, std::uint16_t port = 0) {
    pc::Regs r;
    r.ah = 0x1F;
    r.bx = static_cast<std::uint16_t>(fd);
    r.dx = port;
    pc::intr(0x14, r);
    return r;
}

// The socket a DOOR32.SYS names becomes the caller's line, raw, when
// TANDREL_COMn says nothing or says "handle"; a closed descriptor, or
// another setting, leaves the port's line as it was.
TEST_F(LinesTest, TheDropFilesHandleIsTheLineUnlessTheSettingSaysOtherwise) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const int closed = 999;  // no test opens this many descriptors
    ASSERT_EQ(fcntl(closed, F_GETFD), -1);
    const struct {
        const char* setting;  // null: unset
        int handle;
        bool bound;
    } cases[] = {
        {nullptr, sv[0], true},
        {"handle", sv[0], true},
        {nullptr, closed, false},
        {"stdio", sv[0], false},
        {"none", sv[0], false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.setting ? c.setting : "unset") << ", handle "
                                        << c.handle);
        if (c.setting)
            setenv("TANDREL_COM1", c.setting, 1);
        else
            unsetenv("TANDREL_COM1");
        char error[256];
        ASSERT_TRUE(host::attach_lines(m.fossil, error, sizeof error)) << error;
        pc::Line* before = m.fossil.line(0);
        bind_handle(c.handle);
        EXPECT_EQ(m.fossil.line(0) != before, c.bound);
        if (!c.bound)
            continue;
        ASSERT_EQ(fossil(0x04).ax, 0x1954);
        EXPECT_TRUE(host::line_reaches(sv[0]));
        send("\xff door32");  // raw: an FFh is not doubled
        EXPECT_EQ(read_fd(sv[1], 8), "\xff door32");
        bind_handle(0);  // once open, the line stays
        EXPECT_TRUE(host::line_reaches(sv[0]));
        fossil(0x05);
    }
    m.fossil.attach(0, nullptr);
    ::close(sv[0]);
    ::close(sv[1]);
}

// A DOOR32.SYS socket handle that names a file the door holds: the file is
// left alone, the port keeps its line (or, set to "handle", has none), and
// the sysop is told which descriptor it was.
TEST_F(LinesTest, AHandleThatIsNotASocketIsLeftAlone) {
    char path[] = "/tmp/tandrel-handle-XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    ::unlink(path);
    for (const char* setting : {static_cast<const char*>(nullptr), "handle"}) {
        SCOPED_TRACE(setting ? setting : "unset");
        if (setting)
            setenv("TANDREL_COM1", setting, 1);
        char error[256];
        ASSERT_TRUE(host::attach_lines(m.fossil, error, sizeof error)) << error;
        pc::Line* before = m.fossil.line(0);
        testing::internal::CaptureStderr();
        bind_handle(file);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m.fossil.line(0), before);
        EXPECT_NE(said.find("descriptor " + std::to_string(file) + " is not a socket"),
                  std::string::npos) << said;
        EXPECT_FALSE(host::line_reaches(file));
    }
    testing::internal::CaptureStderr();
    EXPECT_NE(fossil(0x04).ax, 0x1954);  // "handle": no caller's line to open
    testing::internal::GetCapturedStderr();
    struct stat st;
    ASSERT_EQ(fstat(file, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    ::close(file);
}

// "handle" with no descriptor named is an error at the driver's start.
TEST_F(LinesTest, HandleSettingWithoutAHandleHasNoDriver) {
    setenv("TANDREL_COM1", "telnet:handle", 1);
    char error[256];
    ASSERT_TRUE(host::attach_lines(m.fossil, error, sizeof error)) << error;
    testing::internal::CaptureStderr();
    EXPECT_NE(fossil(0x04).ax, 0x1954);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("names no socket the door holds"),
              std::string::npos);
}

TEST_F(LinesTest, AnUnknownValueIsAStartUpError) {
    setenv("TANDREL_COM4", "modem", 1);
    char error[256];
    EXPECT_FALSE(host::attach_lines(m.fossil, error, sizeof error));
    EXPECT_NE(std::string(error).find("TANDREL_COM4=\"modem\""), std::string::npos) << error;

    unsetenv("TANDREL_COM4");
    setenv("TANDREL_TERM2", "unicode", 1);
    EXPECT_FALSE(host::attach_lines(m.fossil, error, sizeof error));
    EXPECT_NE(std::string(error).find("TANDREL_TERM2=\"unicode\""), std::string::npos) << error;
}

}  // namespace
