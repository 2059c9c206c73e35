// Caller lines over descriptors, through the FOSSIL driver and its
// transmitter: socket pairs, pipes, a pseudo-terminal, hang-ups.
#include "host/line/fd_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "kit/door.h"
#include "kit/fossil.h"
#include "kit/output.h"
#include "tests/kit_session.h"
#include "tests/line_helpers.h"

namespace {

using namespace linetest;

class FdLineTest : public ::testing::Test {
protected:
    ~FdLineTest() override {
        m.fossil.attach(0, nullptr);
        for (int fd : close_)
            ::close(fd);
    }
    void bind(pc::Line& line) {
        m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
        ASSERT_EQ(fossil(0x04).ax, 0x1954);
    }
    void pair(int* door_end, int* caller_end) {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        *door_end = sv[0];
        *caller_end = sv[1];
        close_.push_back(sv[0]);
        close_.push_back(sv[1]);
    }

    QuickHost h;
    pc::Machine m{h};
    std::vector<int> close_;
};

TEST_F(FdLineTest, SocketPairCarriesBytesBothWays) {
    int door_end, caller;
    pair(&door_end, &caller);
    host::FdLine line("test", door_end, door_end);
    bind(line);
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    send(all);
    EXPECT_EQ(read_fd(caller, all.size()), all);
    write_fd(caller, all);
    EXPECT_EQ(receive(all.size()), all);
    EXPECT_TRUE(carrier());
}

// The door's own sending never waits: what the line cannot take now is
// left for the transmitter, and a closed peer is reported as gone.
TEST_F(FdLineTest, WriteNowTakesWhatFitsAndNeverWaits) {
    int door_end, caller;
    pair(&door_end, &caller);
    host::FdLine line("test", door_end, door_end);
    ASSERT_TRUE(line.open());
    std::string big(1 << 20, 'x');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(big.data());
    long first = line.write_now(bytes, big.size());
    EXPECT_GT(first, 0);
    EXPECT_LT(first, static_cast<long>(big.size()));
    EXPECT_EQ(line.write_now(bytes, big.size()), 0);  // full: no wait
    ::shutdown(caller, SHUT_RDWR);
    EXPECT_EQ(line.write_now(bytes, 1), -1);
}

// What the door's idle call sends goes out once, and the next bytes,
// which the door leaves to the transmitter, still leave by themselves.
// Rounds apart, so that most find the transmitter asleep.
TEST_F(FdLineTest, AnEchoFromTheIdleCallGoesOutOnceAndLaterBytesStillLeave) {
    int door_end, caller;
    pair(&door_end, &caller);
    host::FdLine line("test", door_end, door_end);
    bind(line);
    for (int round = 0; round < 4; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        send("x");
        m.fossil.send_now();
        EXPECT_EQ(read_fd(caller, 1), "x");
        send("yz");
        EXPECT_EQ(read_fd(caller, 2), "yz");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    char more;
    EXPECT_EQ(::recv(caller, &more, 1, MSG_DONTWAIT), -1);  // nothing sent twice
}

// Texts the kit hands the driver directly (nobody logs requests here) leave
// by themselves: the first after the door's idle call from the door's own
// thread, a later one when the transmitter's alarm goes off.
TEST_F(FdLineTest, TextsTheKitHandsOverLeaveWithOrWithoutTheIdleCall) {
    int door_end, caller;
    pair(&door_end, &caller);
    host::FdLine line("test", door_end, door_end);
    bind(line);
    kittest::start_session(3600);
    door.baud = 38400;
    door.com_port = 0;
    for (int round = 0; round < 4; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m.fossil.send_now();  // the idle call
        remote_puts("ab");
        EXPECT_EQ(read_fd(caller, 2), "ab");
        remote_putc('c');
        remote_puts("de");
        EXPECT_EQ(read_fd(caller, 3), "cde");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(quiet(caller));  // nothing sent twice
    kittest::reset_kit();
}

// Output larger than the ring, sent partly by the transmitter and partly
// from the door's idle call, arrives whole and in order.
TEST_F(FdLineTest, OutputLargerThanTheRingArrivesWholeAndInOrder) {
    int door_end, caller;
    pair(&door_end, &caller);
    host::FdLine line("test", door_end, door_end);
    bind(line);
    std::string all;
    for (std::uint32_t i = 0, x = 1; i < 300000; ++i) {
        x = x * 1103515245 + 12345;
        all += static_cast<char>(x >> 24);
    }
    std::string got;
    std::thread reader([&] { got = read_fd(caller, all.size()); });
    for (std::size_t at = 0; at < all.size(); at += 1000) {
        send(all.substr(at, 1000));
        if (at % 7000 == 0)
            m.fossil.send_now();
    }
    reader.join();
    EXPECT_TRUE(got == all) << got.size() << " of " << all.size() << " bytes";
}

// A setting naming the lowest descriptor the door was not given finds it
// closed, whatever the driver opens for itself.
TEST_F(FdLineTest, TheLowestFreeDescriptorIsNotOpenForTheLine) {
    testing::internal::CaptureStderr();  // its file first: it takes a descriptor too
    int fd = ::dup(0);
    ASSERT_GE(fd, 0);
    ::close(fd);
    host::FdLine line("TANDREL_COM1=fd:lowest", fd, fd);
    m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
    EXPECT_NE(fossil(0x04).ax, 0x1954);
    testing::internal::GetCapturedStderr();
}

// A caller whose input has ended still gets what the door sent last: the
// exit's flush drains a port whose carrier is gone before the port goes.
TEST(FdLineExitTest, ACallerWhoseInputEndedGetsTheLastOutput) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    host::FdLine line("test", sv[0], sv[0]);
    {
        QuickHost h;
        pc::Machine m{h};
        m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
        ASSERT_EQ(fossil(0x04).ax, 0x1954);
        ::shutdown(sv[1], SHUT_WR);
        for (int look = 0; look < 1000 && carrier(); ++look) {
        }
        ASSERT_FALSE(carrier());
        send("bye");
        m.fossil.flush(1000);
        m.fossil.attach(0, nullptr);
    }
    EXPECT_EQ(read_fd(sv[1], 3), "bye");
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST_F(FdLineTest, StatusShowsOutputEmptyOnlyOnceWritten) {
    int door_end, caller;
    pair(&door_end, &caller);
    host::FdLine line("test", door_end, door_end);
    bind(line);
    send("abc");
    while (!(fossil(0x03).ah & 0x40)) {
    }
    // Once the status says empty, the bytes are in the caller's socket.
    pollfd p = {caller, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_EQ(read_fd(caller, 3), "abc");
}

TEST_F(FdLineTest, CallerThatClosesKeepsCarrierUntilItsBytesAreRead) {
    int door_end, caller;
    pair(&door_end, &caller);
    host::FdLine line("test", door_end, door_end);
    bind(line);
    write_fd(caller, "john\ry");
    ::shutdown(caller, SHUT_RDWR);
    EXPECT_EQ(receive(6), "john\ry");
    while (carrier()) {
        pc::Regs idle;
        pc::intr(0x28, idle);
    }
    // Writing to the closed socket does not kill the process.
    send(std::string(100000, 'x'));
    EXPECT_FALSE(carrier());
    EXPECT_EQ(m.fossil.poll_fds(nullptr, 0), 0);
}

TEST_F(FdLineTest, FullTransmitRingTurnsBytesAwayAndLosesNone) {
    int door_end, caller;
    pair(&door_end, &caller);
    int small = 4096;
    setsockopt(door_end, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    host::FdLine line("test", door_end, door_end);
    bind(line);
    // Nobody reads: the ring fills and 0Bh starts saying "not taken".
    std::size_t accepted = 0;
    while (fossil(0x0B, static_cast<std::uint8_t>(accepted % 251)).ax == 1)
        ++accepted;
    EXPECT_GE(accepted, pc::TxRing::capacity);
    EXPECT_FALSE(fossil(0x03).ah & 0x20);  // no room
    // Now the caller reads; every byte turned away is offered again.
    const std::size_t total = accepted + 300000;
    std::string got;
    std::thread reader([&] { got = read_fd(caller, total); });
    for (std::size_t i = accepted; i < total; ++i)
        while (fossil(0x0B, static_cast<std::uint8_t>(i % 251)).ax == 0) {
        }
    reader.join();
    ASSERT_EQ(got.size(), total);
    for (std::size_t i = 0; i < total; ++i)
        if (static_cast<std::uint8_t>(got[i]) != i % 251) {
            ADD_FAILURE() << "byte " << i;
            break;
        }
}

TEST_F(FdLineTest, PipesCarryBytesAndEndOfInputDropsCarrier) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    close_.insert(close_.end(), {in[0], out[0], out[1]});
    host::FdLine line("test", in[0], out[1]);
    bind(line);
    send("menu\r\n");
    EXPECT_EQ(read_fd(out[0], 6), "menu\r\n");
    write_fd(in[1], "q");
    ::close(in[1]);
    EXPECT_EQ(receive(1), "q");
    EXPECT_EQ(receive(1), "");  // then carrier goes
    EXPECT_FALSE(carrier());
}

TEST_F(FdLineTest, CookedTerminalWithEchoGoesRawAndComesBack) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    close_.insert(close_.end(), {master, slave});
    termios cooked;
    tcgetattr(slave, &cooked);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL;
    cooked.c_oflag |= OPOST | ONLCR;
    tcsetattr(slave, TCSANOW, &cooked);
    {
        host::FdLine line("test", slave, slave);
        bind(line);
        write_fd(master, "a\r\x03\xe9");  // no line editing, no signal, 8 bits
        EXPECT_EQ(receive(4), "a\r\x03\xe9");
        send("x\n");
        EXPECT_EQ(read_fd(master, 2), "x\n");  // no echo before, no CR added
        EXPECT_TRUE(quiet(master));
        m.fossil.attach(0, nullptr);
    }
    termios back;
    tcgetattr(slave, &back);
    EXPECT_TRUE(back.c_lflag & ICANON);
    EXPECT_TRUE(back.c_lflag & ECHO);
    EXPECT_TRUE(back.c_oflag & OPOST);
}

TEST_F(FdLineTest, TerminalHangupDropsCarrier) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    close_.push_back(slave);
    host::FdLine line("test", slave, slave);
    bind(line);
    ::close(master);
    EXPECT_EQ(receive(1), "");
    EXPECT_FALSE(carrier());
}

TEST_F(FdLineTest, DescriptorThatIsNotOpenGetsNoDriver) {
    host::FdLine line("TANDREL_COM1=fd:987", 987, 987);
    m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
    testing::internal::CaptureStderr();
    EXPECT_NE(fossil(0x04).ax, 0x1954);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TANDREL_COM1=fd:987: descriptor 987"),
              std::string::npos);
}

TEST_F(FdLineTest, LoweringDtrHangsUpAfterQueuedOutput) {
    int door_end, caller;
    pair(&door_end, &caller);
    host::FdLine line("test", door_end, door_end);
    bind(line);
    send("bye");
    fossil(0x06, 0);
    EXPECT_FALSE(carrier());
    EXPECT_EQ(read_fd(caller, 4), "bye");  // then end of file
}

// Hanging up shuts a socket down for everyone who holds it, except a socket
// the BBS handed over: the BBS's own copy still reaches the caller, for the
// BBS's next door.
TEST_F(FdLineTest, HangingUpLeavesAHandedOverSocketToTheBbs) {
    const struct {
        const char* name;
        host::FdLine::HangUp how;
        bool bbs_still_talks;
    } cases[] = {{"the door's own socket", host::FdLine::HangUp::shut_down, false},
                 {"a socket the BBS keeps", host::FdLine::HangUp::let_go, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int door_end, caller;
        pair(&door_end, &caller);
        int bbs_copy = ::dup(door_end);
        close_.push_back(bbs_copy);
        host::FdLine line("test", door_end, door_end, c.how);
        bind(line);
        send("bye");
        fossil(0x06, 0);
        EXPECT_FALSE(carrier());
        EXPECT_EQ(read_fd(caller, 3), "bye");
        bool sent = ::send(bbs_copy, "next", 4, MSG_NOSIGNAL | MSG_DONTWAIT) == 4;
        EXPECT_EQ(sent, c.bbs_still_talks);
        if (c.bbs_still_talks) {
            EXPECT_EQ(read_fd(caller, 4), "next");
            write_fd(caller, "k");
            EXPECT_EQ(read_fd(bbs_copy, 1), "k");
        }
        m.fossil.attach(0, nullptr);
    }
}

// Standard output appended to a file, or shared with standard error
// (`> f 2>&1`): the door's output and the other writers' lines follow one
// another in the file, none over another.
TEST_F(FdLineTest, OutputToAFileFollowsWhatOthersWroteThere) {
    const struct {
        const char* name;
        int flags;
        const char* before;  // already in the file
    } cases[] = {{">> session.log", O_WRONLY | O_APPEND, "earlier session\n"},
                 {"> f 2>&1", O_WRONLY | O_TRUNC, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char path[] = "/tmp/tandrel-out-XXXXXX";
        int made = mkstemp(path);
        ASSERT_GE(made, 0);
        write_fd(made, c.before);
        ::close(made);
        int out = ::open(path, c.flags);
        int err = ::dup(out);  // standard error, the same open file
        int in[2];
        ASSERT_EQ(pipe(in), 0);
        close_.insert(close_.end(), {out, err, in[0], in[1]});
        host::FdLine line("test", in[0], out);
        bind(line);
        write_fd(err, "starting\n");
        send("door text\r\n");
        m.fossil.flush(10000);
        write_fd(err, "Lost carrier...\n");
        m.fossil.attach(0, nullptr);
        std::ifstream file(path, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(all, std::string(c.before) + "starting\ndoor text\r\nLost carrier...\n");
        ::unlink(path);
    }
}

// What reaches the caller is never the sysop's: the line's own descriptors,
// and any other way to the same terminal, socket or pipe.
TEST_F(FdLineTest, ReachesTheSameTerminalSocketOrPipeByAnyDescriptor) {
    int master, slave, other_master, other_slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(openpty(&other_master, &other_slave, nullptr, nullptr, nullptr), 0);
    int by_name = ::open(ttyname(slave), O_RDWR | O_NOCTTY);
    int door_end, caller;
    pair(&door_end, &caller);
    int socket_copy = ::dup(door_end);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int null = ::open("/dev/null", O_WRONLY);
    close_.insert(close_.end(), {master, slave, other_master, other_slave, by_name, socket_copy,
                                 p[0], p[1], null});
    host::FdLine tty_line("tty", slave, slave), socket_line("socket", door_end, door_end),
        pipe_line("pipe", p[0], null);
    EXPECT_FALSE(tty_line.reaches(slave));  // not open yet
    for (host::FdLine* line : {&tty_line, &socket_line, &pipe_line})
        ASSERT_TRUE(line->open());
    const struct {
        const host::FdLine& line;
        int fd;
        bool reaches;
    } cases[] = {
        {tty_line, slave, true},         {tty_line, by_name, true},
        {tty_line, other_slave, false},  {tty_line, door_end, false},
        {socket_line, socket_copy, true}, {socket_line, caller, false},
        {pipe_line, p[1], true},         {pipe_line, p[0], true},
        {pipe_line, by_name, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line.reaches(c.fd), c.reaches) << "descriptor " << c.fd;
}

// An on-line session whose caller is the other end of a socket pair, for
// tests that run in a child process of their own.
struct OnLineDoor {
    struct Pair {
        Pair() { socketpair(AF_UNIX, SOCK_STREAM, 0, sv); }
        int sv[2];
    };

    OnLineDoor() {
        m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
        door.baud = 2400;
        fossil_call(0x04, 0);
    }

    Pair pair;
    int caller = pair.sv[1];
    QuickHost h;
    pc::Machine m{h};
    host::FdLine line{"test", pair.sv[0], pair.sv[0]};
};

// A caller who closes while the door waits: the kit's carrier watch ends
// the door with 105, and no SIGPIPE on the way.
TEST(FdLineDeathTest, CallerClosingEndsTheDoorWith105) {
    EXPECT_EXIT(
        {
            OnLineDoor d;
            ::close(d.caller);
            for (;;) {
                for (char c : std::string("still here\r\n"))
                    while (fossil_call(0x0B, static_cast<std::uint8_t>(c)) == 0)
                        carrier_check();
                carrier_check();
            }
        },
        testing::ExitedWithCode(105), "");
}

TEST(FdLineDeathTest, SighupIsAHangupNotADeath) {
    EXPECT_EXIT(
        {
            OnLineDoor d;
            write_fd(d.caller, "y");
            raise(SIGHUP);
            // What came before the hang-up is still read, then carrier goes.
            if (!(carrier_check() & 0x01) || fossil_call(0x02, 0) != 'y')
                std::_Exit(1);
            carrier_check();
            std::_Exit(2);
        },
        testing::ExitedWithCode(105), "");
}

}  // namespace
