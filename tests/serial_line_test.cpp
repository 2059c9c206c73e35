// A device path as a serial line, with a pseudo-terminal standing in for
// the port (it has no modem lines, so carrier is "open").
#include "host/line/serial_line.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include "tests/line_helpers.h"

namespace {

using namespace linetest;

TEST(SerialLineTest, RawAtItsOwnRateBytesBothWaysAndHangup) {
    int master, slave;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios before;
    tcgetattr(slave, &before);
    cfsetospeed(&before, B19200);
    cfsetispeed(&before, B19200);
    before.c_lflag |= ICANON | ECHO;
    tcsetattr(slave, TCSANOW, &before);
    QuickHost h;
    pc::Machine m(h);
    {
        host::SerialLine line("test", name);
        m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
        ASSERT_EQ(fossil(0x04).ax, 0x1954);
        termios raw;
        tcgetattr(slave, &raw);
        EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
        EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B19200));
        write_fd(master, "AT\r");
        EXPECT_EQ(receive(3), "AT\r");
        send("OK\r\n");
        EXPECT_EQ(read_fd(master, 4), "OK\r\n");
        EXPECT_TRUE(carrier());
        fossil(0x06, 0);
        EXPECT_FALSE(carrier());
        m.fossil.attach(0, nullptr);
    }
    termios after;
    tcgetattr(slave, &after);
    EXPECT_TRUE(after.c_lflag & ICANON);
    ::close(master);
    ::close(slave);
}

TEST(SerialLineTest, MissingDeviceMeansNoDriver) {
    QuickHost h;
    pc::Machine m(h);
    host::SerialLine line("TANDREL_COM2=/dev/nonexistent-tty", "/dev/nonexistent-tty");
    m.fossil.attach(1, &line, pc::Fossil::Transmit::thread);
    testing::internal::CaptureStderr();
    EXPECT_NE(fossil(0x04, 0, 1).ax, 0x1954);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/dev/nonexistent-tty: No such file"),
              std::string::npos);
    m.fossil.attach(1, nullptr);
}

}  // namespace
