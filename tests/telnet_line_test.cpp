// Telnet over a real socket through the driver: the opening offers, data
// escaped both ways, answers to negotiation, and hostile input.
#include "host/line/telnet_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <thread>

#include "host/line/fd_line.h"
#include "tests/byte_string.h"
#include "tests/line_helpers.h"

namespace {

using namespace linetest;
using namespace host::telnet;

using testbytes::bytes;

class TelnetLineTest : public ::testing::Test {
protected:
    TelnetLineTest() {
        socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
        line = std::make_unique<host::TelnetLine>(std::make_unique<host::FdLine>("test", sv[0], sv[0]));
        m.fossil.attach(0, line.get(), pc::Fossil::Transmit::thread);
    }
    ~TelnetLineTest() override {
        m.fossil.attach(0, nullptr);
        ::close(sv[0]);
        ::close(sv[1]);
    }
    void open() {
        ASSERT_EQ(fossil(0x04).ax, 0x1954);
        ASSERT_EQ(read_fd(sv[1], 6), bytes({IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA}));
    }

    QuickHost h;
    pc::Machine m{h};
    int sv[2];
    std::unique_ptr<host::TelnetLine> line;
};

TEST_F(TelnetLineTest, OffersWhenThePortOpensAndEscapesBothWays) {
    open();
    send(std::string("a\xff" "b\r\n", 5));
    EXPECT_EQ(read_fd(sv[1], 6), std::string("a\xff\xff" "b\r\n", 6));
    write_fd(sv[1], std::string("x\xff\xffy\r\nz\r\0w", 11));
    EXPECT_EQ(receive(7), "x\xffy\rz\rw");
}

// Sending from the door's thread escapes as the transmitter does, and a
// piece the line could not take at once is finished by the next writer
// without a byte twice or lost.
TEST_F(TelnetLineTest, SendingNowEscapesAndHandsOverHalfWrittenPieces) {
    open();
    const std::uint8_t text[] = {'a', IAC, 'b'};
    EXPECT_EQ(line->write_now(text, 3), 3);
    EXPECT_EQ(read_fd(sv[1], 4), std::string("a\xff\xff" "b", 4));

    std::string big(300000, '\xff');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(big.data());
    std::size_t given = 0;
    std::string got;
    std::thread reader([&] { got = read_fd(sv[1], 2 * big.size()); });
    while (given < big.size()) {
        long n = line->write_now(bytes + given, big.size() - given);
        if (n == 0)  // the transmitter's way: waits a little for room
            n = line->write(bytes + given, big.size() - given);
        ASSERT_GE(n, 0);
        given += static_cast<std::size_t>(n);
    }
    reader.join();
    EXPECT_EQ(got, std::string(2 * big.size(), '\xff'));
}

TEST_F(TelnetLineTest, AnswersNegotiationWhileTheDoorIsQuiet) {
    open();
    write_fd(sv[1], bytes({IAC, DO, OPT_ECHO, IAC, WILL, 31, 'k', IAC, DO, 24}));
    EXPECT_EQ(receive(1), "k");
    EXPECT_EQ(read_fd(sv[1], 6), bytes({IAC, DONT, 31, IAC, WONT, 24}));
}

// A line below that never takes a byte at once (a caller who negotiates
// but does not read): it counts the writes that may wait.
class UnreadLine : public pc::Line {
public:
    long read(std::uint8_t* buf, std::size_t n) override {
        std::size_t k = std::min(n, in.size());
        std::copy(in.begin(), in.begin() + static_cast<long>(k), buf);
        in.erase(0, k);
        return static_cast<long>(k);
    }
    long write(const std::uint8_t* buf, std::size_t n) override {
        ++waiting_writes;
        out.append(reinterpret_cast<const char*>(buf), n);
        return static_cast<long>(n);
    }
    long write_now(const std::uint8_t* buf, std::size_t n) override {
        if (!takes_now)
            return 0;
        out.append(reinterpret_cast<const char*>(buf), n);
        return static_cast<long>(n);
    }
    bool carrier() override { return true; }
    void hang_up() override {}

    std::string in, out;
    bool takes_now = false;
    int waiting_writes = 0;
};

// Answers are never written by a write that may wait from the door's
// thread (opening, reading): they go with the next output, first, or at
// once when the line takes them.
TEST(TelnetLineAnswers, NeverWaitOnTheDoorsThread) {
    auto owned = std::make_unique<UnreadLine>();
    UnreadLine& below = *owned;
    host::TelnetLine line(std::move(owned));
    ASSERT_TRUE(line.open());
    below.in = bytes({IAC, WILL, 31, 'k'});
    std::uint8_t buf[16];
    EXPECT_EQ(line.read(buf, sizeof buf), 1);
    EXPECT_EQ(below.waiting_writes, 0);
    EXPECT_EQ(below.out, "");

    const std::uint8_t hi[] = {'h', 'i'};
    EXPECT_EQ(line.write(hi, 2), 2);  // the transmitter's write
    EXPECT_EQ(below.out, bytes({IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA, IAC, DONT, 31}) + "hi");

    below.out.clear();
    below.takes_now = true;
    const int output_writes = below.waiting_writes;
    below.in = bytes({IAC, DO, 40});
    EXPECT_EQ(line.read(buf, sizeof buf), 0);
    EXPECT_EQ(below.out, bytes({IAC, WONT, 40}));
    EXPECT_EQ(below.waiting_writes, output_writes);
}

// A client that opens with a burst of option requests and only then offers
// its type still gets asked for it, and the door learns it.
TEST(TelnetLineAnswers, ABurstBeforeTheTypeStillGetsTheTypeAsked) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::string burst;  // read in one piece: more answers than a few hundred bytes hold
    for (int option = 100; option < 181; ++option)
        burst += bytes({IAC, DO, static_cast<std::uint8_t>(option)});
    write_fd(sv[1], burst + bytes({IAC, WILL, OPT_TTYPE}));
    std::thread client([&] {
        const std::string send = bytes({IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE});
        std::string got;
        while (got.find(send) == std::string::npos) {
            std::string more = read_fd(sv[1], 1);
            if (more.empty())
                return;
            got += more;
        }
        write_fd(sv[1], bytes({IAC, SB, OPT_TTYPE, TTYPE_IS}) + "XTERM" + bytes({IAC, SE}));
    });
    host::TelnetLine line(std::make_unique<host::FdLine>("test", sv[0], sv[0]), true);
    EXPECT_TRUE(line.open());
    client.join();
    EXPECT_STREQ(line.terminal_type(), "XTERM");
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST_F(TelnetLineTest, AnswersNeverLandInsideOutput) {
    open();
    std::string out(200000, '\xff');
    std::string got;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        got = read_fd(sv[1], 2 * out.size() + 3);
        done = true;
    });
    std::thread negotiator([&] { write_fd(sv[1], bytes({IAC, WILL, 31})); });
    for (std::size_t i = 0; i < out.size(); ++i) {
        while (fossil(0x0B, 0xFF).ax == 0) {
        }
        if (i % 4096 == 0)
            fossil(0x03);  // reads the negotiation in the midst of output
    }
    negotiator.join();
    // However late the answer is read, it goes out between escapes.
    while (!done) {
        fossil(0x03);
        pc::Regs idle;
        pc::intr(0x28, idle);
    }
    reader.join();
    std::size_t at = got.find(bytes({IAC, DONT, 31}));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at % 2, 0u);
    got.erase(at, 3);
    EXPECT_EQ(got, std::string(2 * out.size(), '\xff'));
}

TEST_F(TelnetLineTest, HostileInputLeavesTheLineWorking) {
    open();
    std::string junk = bytes({IAC, SB, 24});
    junk += std::string(1 << 20, 'j');  // a subnegotiation that never ends...
    junk += bytes({IAC, SE});
    junk += std::string(1 << 20, '\xff');  // ...and a megabyte of 0xFF
    junk += bytes({IAC, WILL});            // a command cut short
    std::thread writer([&] { write_fd(sv[1], junk); });
    std::string got = receive(1 << 19);
    writer.join();
    EXPECT_EQ(got, std::string(1 << 19, '\xff'));
    write_fd(sv[1], bytes({31, 'e'}));  // the cut command ends
    EXPECT_EQ(receive(1), "e");
    EXPECT_EQ(read_fd(sv[1], 3), bytes({IAC, DONT, 31}));
    EXPECT_TRUE(carrier());
}

TEST_F(TelnetLineTest, ClosingCallerDropsCarrier) {
    open();
    ::shutdown(sv[1], SHUT_RDWR);
    EXPECT_EQ(receive(1), "");
    EXPECT_FALSE(carrier());
}

}  // namespace
