// The translating stage on real caller lines: chosen per port or by a
// telnet caller's terminal type before the first byte goes out, half-taken
// writes finished without loss, and a key reaching the door as CP437.
#include "host/line/utf8_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <string>

#include "host/line/fd_line.h"
#include "host/line/line_config.h"
#include "host/line/telnet_codec.h"
#include "kit/keys.h"
#include "tests/byte_string.h"
#include "tests/kit_session.h"
#include "tests/line_helpers.h"

namespace {

using namespace linetest;
using namespace host::telnet;

using testbytes::bytes;

const std::string offers = bytes({IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA});
const std::string ask_type = bytes({IAC, DO, OPT_TTYPE});
const std::string send_type = bytes({IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE});

std::string answer_type(const std::string& type) {
    return bytes({IAC, WILL, OPT_TTYPE, IAC, SB, OPT_TTYPE, TTYPE_IS}) + type + bytes({IAC, SE});
}

// A port whose line is made from a TANDREL_COM1 / TANDREL_TERM1 choice
// over one end of a socket pair; the test is the caller at the other.
class Utf8LineTest : public ::testing::Test {
protected:
    Utf8LineTest() { socketpair(AF_UNIX, SOCK_STREAM, 0, sv); }
    ~Utf8LineTest() override {
        m.fossil.attach(0, nullptr);
        ::close(sv[0]);
        ::close(sv[1]);
    }
    void make(bool telnet, host::LineChoice::Term term) {
        host::LineChoice choice;
        choice.kind = host::LineChoice::FD;
        choice.fd = sv[0];
        choice.telnet = telnet;
        choice.term = term;
        line = host::make_line(choice, "test");
        m.fossil.attach(0, line.get(), pc::Fossil::Transmit::thread);
    }
    bool translating() const {
        auto* utf8 = dynamic_cast<host::Utf8Line*>(line.get());
        return utf8 && utf8->translating();
    }

    QuickHost h;
    pc::Machine m{h};
    int sv[2];
    std::unique_ptr<pc::Line> line;
};

// A telnet caller that names an xterm-like type: the box, the clear and
// the accented letter go out as UTF-8 from the first byte, and what the
// caller types comes in as CP437, DEL as BS.
TEST_F(Utf8LineTest, AnXtermCallerOnTelnetGetsUtf8FromTheFirstByte) {
    make(true, host::LineChoice::AUTO);
    write_fd(sv[1], answer_type("XTERM-256COLOR"));  // answered before asked
    ASSERT_EQ(fossil(0x04).ax, 0x1954);
    EXPECT_TRUE(translating());
    EXPECT_EQ(read_fd(sv[1], offers.size() + ask_type.size() + send_type.size()),
              offers + ask_type + send_type);
    send("\x1b[2J\xDA\xC4\xBF caf\x82");
    std::string want = "\x1b[2J\x1b[H┌─┐ café";
    EXPECT_EQ(read_fd(sv[1], want.size()), want);
    write_fd(sv[1], "ab\x7f\xC3\xA9\xE2\x82\xAC!");
    EXPECT_EQ(receive(5), "ab\b\x82!");
}

// An ANSI-BBS caller (or one that refuses to say) keeps the bytes exactly.
TEST_F(Utf8LineTest, AnAnsiBbsCallerKeepsCp437) {
    for (const std::string& answer : {answer_type("SyncTERM"), bytes({IAC, WONT, OPT_TTYPE})}) {
        make(true, host::LineChoice::AUTO);
        write_fd(sv[1], answer);
        ASSERT_EQ(fossil(0x04).ax, 0x1954);
        EXPECT_FALSE(translating());
        read_fd(sv[1], offers.size() + ask_type.size() + (answer.size() > 3 ? send_type.size() : 0));
        send("\x1b[2J\xDA\x7f");
        EXPECT_EQ(read_fd(sv[1], 6), "\x1b[2J\xDA\x7f");
        write_fd(sv[1], "\x82\x7f");
        EXPECT_EQ(receive(2), "\x82\x7f");
        fossil(0x05);
        m.fossil.attach(0, nullptr);
    }
}

// What the caller typed before it answered is kept, and read in its form.
TEST_F(Utf8LineTest, KeysTypedBeforeTheAnswerAreKept) {
    make(true, host::LineChoice::AUTO);
    write_fd(sv[1], "hi\xC3\xA9" + answer_type("linux") + "\xC3\xA9");
    ASSERT_EQ(fossil(0x04).ax, 0x1954);
    EXPECT_TRUE(translating());
    EXPECT_EQ(receive(4), "hi\x82\x82");
}

// The default and cp437 leave no stage on the line, and a telnet line with
// cp437 asks nothing: its bytes are those of before.
TEST_F(Utf8LineTest, WithoutTheSettingNoStageIsOnTheLine) {
    make(false, host::LineChoice::AUTO);
    EXPECT_EQ(dynamic_cast<host::Utf8Line*>(line.get()), nullptr);
    make(true, host::LineChoice::CP437);
    EXPECT_EQ(dynamic_cast<host::Utf8Line*>(line.get()), nullptr);
    ASSERT_EQ(fossil(0x04).ax, 0x1954);
    send("\xDA");
    EXPECT_EQ(read_fd(sv[1], offers.size() + 1), offers + "\xDA");
}

TEST_F(Utf8LineTest, Utf8SettingTranslatesAnyLine) {
    make(false, host::LineChoice::UTF8);
    ASSERT_EQ(fossil(0x04).ax, 0x1954);
    EXPECT_TRUE(translating());
    send("\xB0\xB1\xB2");
    EXPECT_EQ(read_fd(sv[1], 9), "░▒▓");
}

// A line below that takes a few bytes at a time, and sometimes none.
class TrickleLine : public pc::Line {
public:
    long read(std::uint8_t*, std::size_t) override { return 0; }
    long write(const std::uint8_t* buf, std::size_t n) override {
        if (++calls % 3 == 0)
            return 0;
        std::size_t k = std::min<std::size_t>(n, 2);
        sent.append(reinterpret_cast<const char*>(buf), k);
        return static_cast<long>(k);
    }
    bool carrier() override { return true; }
    void hang_up() override {}
    std::string sent;
    int calls = 0;
};

// The driver offers the same bytes again after a 0: the piece already
// translated is finished, never translated twice or lost.
TEST(Utf8LineWrites, HalfTakenPiecesAreFinished) {
    auto trickle = std::make_unique<TrickleLine>();
    TrickleLine* below = trickle.get();
    host::Utf8Line line(std::move(trickle), nullptr);
    ASSERT_TRUE(line.open());
    const std::string text = "\xC9\xCD\xBB\x1b[2J\x82";
    std::size_t done = 0;
    for (int tries = 0; done < text.size() && tries < 1000; ++tries) {
        long n = line.write(reinterpret_cast<const std::uint8_t*>(text.data()) + done,
                            text.size() - done);
        ASSERT_GE(n, 0);
        done += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(below->sent, "╔═╗\x1b[2J\x1b[Hé");
}

// A line that forwards to the test session's scripted line.
class Borrowed : public pc::Line {
public:
    explicit Borrowed(pc::Line& to) : to_(to) {}
    long read(std::uint8_t* buf, std::size_t n) override { return to_.read(buf, n); }
    long write(const std::uint8_t* buf, std::size_t n) override { return to_.write(buf, n); }
    bool carrier() override { return to_.carrier(); }
    void hang_up() override { to_.hang_up(); }

private:
    pc::Line& to_;
};

class Utf8LineKeys : public kittest::Session {};

TEST_F(Utf8LineKeys, AnAccentedLetterReachesTheDoorAsItsCp437Byte) {
    go_on_line(true);
    host::Utf8Line utf8(std::make_unique<Borrowed>(line), nullptr);
    m.pc.fossil.attach(0, &utf8);
    line.send("\xC3\xA9\x7f");
    EXPECT_EQ(door_getkey(), 0x82);
    EXPECT_EQ(door_getkey(), 0x08);
    m.pc.fossil.attach(0, nullptr);
}

}  // namespace
