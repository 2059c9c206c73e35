// The telnet state machine: data, escapes, negotiation and its answers,
// commands cut anywhere, and input that never ends a command.
#include "host/line/telnet_codec.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "tests/byte_string.h"

namespace {

using namespace host::telnet;
using namespace std::string_literals;

using testbytes::bytes;

// Decodes `in` in pieces of `step` bytes; returns the data.
std::string decode(host::TelnetCodec& codec, const std::string& in, std::size_t step) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += step) {
        std::string piece = in.substr(i, step);
        std::size_t n = codec.decode(reinterpret_cast<std::uint8_t*>(piece.data()), piece.size());
        out += piece.substr(0, n);
    }
    return out;
}

std::string replies(host::TelnetCodec& codec) {
    std::size_t n;
    const std::uint8_t* r = codec.replies(&n);
    std::string s(reinterpret_cast<const char*>(r), n);
    codec.replies_sent(n);
    return s;
}

TEST(TelnetCodecTest, DataComesOutWhereverTheInputIsCut) {
    struct Case {
        std::string in, data;
    } cases[] = {
        {"plain", "plain"},
        {bytes({'a', IAC, IAC, 'b'}), "a\xff" "b"},
        {"a\r\nb\r\0c\rd\r\r\n"s, "a\rb\rc\rd\r\r"},
        {bytes({'x', IAC, 241, 'y', IAC, 249, 'z'}), "xyz"},  // NOP, GA
        {bytes({'a', IAC, SB, 24, 0, 'v', 't', IAC, IAC, 1, IAC, SE, 'b'}), "ab"},
        {bytes({IAC, WILL, OPT_SGA, 'q', IAC, DO, OPT_ECHO, 'r'}), "qr"},
    };
    for (const Case& c : cases)
        for (std::size_t step : {1u, 2u, 3u, 100u}) {
            host::TelnetCodec codec;
            EXPECT_EQ(decode(codec, c.in, step), c.data) << "step " << step;
        }
}

TEST(TelnetCodecTest, EscapesIacGoingOut) {
    std::string data = "a\xff\xff" "b";
    std::uint8_t out[8];
    std::size_t n = host::TelnetCodec::encode(reinterpret_cast<const std::uint8_t*>(data.data()),
                                              data.size(), out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "a\xff\xff\xff\xff" "b");
}

TEST(TelnetCodecTest, OffersEchoAndSuppressGoAhead) {
    host::TelnetCodec codec;
    codec.offer();
    EXPECT_EQ(replies(codec), bytes({IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA}));
}

TEST(TelnetCodecTest, AnswersOnlyWhatChangesAState) {
    struct Step {
        std::string in, answer;
    } steps[] = {
        {bytes({IAC, DO, OPT_ECHO}), ""},                 // agrees to our offer
        {bytes({IAC, DO, OPT_SGA}), ""},
        {bytes({IAC, DO, 24}), bytes({IAC, WONT, 24})},  // terminal type: no
        {bytes({IAC, WILL, 31}), bytes({IAC, DONT, 31})},  // window size: no
        {bytes({IAC, WILL, OPT_SGA}), bytes({IAC, DO, OPT_SGA})},
        {bytes({IAC, WILL, OPT_SGA}), ""},                // already so
        {bytes({IAC, DO, OPT_BINARY}), bytes({IAC, WILL, OPT_BINARY})},
        {bytes({IAC, DONT, OPT_ECHO}), bytes({IAC, WONT, OPT_ECHO})},
        {bytes({IAC, DONT, OPT_ECHO}), ""},
        {bytes({IAC, WONT, OPT_SGA}), bytes({IAC, DONT, OPT_SGA})},
        {bytes({IAC, WONT, 31}), ""},
        {bytes({IAC, WILL, OPT_ECHO}), bytes({IAC, DONT, OPT_ECHO})},  // caller echoing us: no
    };
    host::TelnetCodec codec;
    codec.offer();
    replies(codec);
    for (const Step& s : steps) {
        EXPECT_EQ(decode(codec, s.in, 1), "");
        EXPECT_EQ(replies(codec), s.answer) << testing::PrintToString(s.in);
    }
}

TEST(TelnetCodecTest, RefusalOfAnOfferNeedsNoAnswer) {
    host::TelnetCodec codec;
    codec.offer();
    replies(codec);
    decode(codec, bytes({IAC, DONT, OPT_ECHO}), 1);
    EXPECT_EQ(replies(codec), "");
}

// ---- TERMINAL-TYPE ------------------------------------------------------

std::string type_is(const std::string& name) {
    return bytes({IAC, SB, OPT_TTYPE, TTYPE_IS}) + name + bytes({IAC, SE});
}

TEST(TelnetCodecTest, AskedTerminalTypeIsRequestedAndKept) {
    for (std::size_t step : {1u, 3u, 100u}) {
        SCOPED_TRACE(step);
        host::TelnetCodec codec;
        codec.ask_terminal_type();
        EXPECT_EQ(replies(codec), bytes({IAC, DO, OPT_TTYPE}));
        EXPECT_EQ(decode(codec, "a" + bytes({IAC, WILL, OPT_TTYPE}) + "b", step), "ab");
        EXPECT_EQ(replies(codec), bytes({IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE}));
        EXPECT_FALSE(codec.terminal_type_known());
        EXPECT_EQ(decode(codec, type_is("XTERM-256COLOR") + "c", step), "c");
        EXPECT_TRUE(codec.terminal_type_known());
        EXPECT_STREQ(codec.terminal_type(), "XTERM-256COLOR");
        // A second answer (a client cycling its types) changes nothing.
        decode(codec, type_is("VT100"), step);
        EXPECT_STREQ(codec.terminal_type(), "XTERM-256COLOR");
        EXPECT_EQ(replies(codec), "");
    }
}

TEST(TelnetCodecTest, TerminalTypeRefusedOrNeverAsked) {
    host::TelnetCodec refused;
    refused.ask_terminal_type();
    replies(refused);
    decode(refused, bytes({IAC, WONT, OPT_TTYPE}), 1);
    EXPECT_TRUE(refused.terminal_type_known());
    EXPECT_STREQ(refused.terminal_type(), "");
    EXPECT_EQ(replies(refused), "");

    // Not asked: an offered type is declined, and an answer is ignored.
    host::TelnetCodec quiet;
    decode(quiet, bytes({IAC, WILL, OPT_TTYPE}) + type_is("xterm"), 1);
    EXPECT_EQ(replies(quiet), bytes({IAC, DONT, OPT_TTYPE}));
    EXPECT_FALSE(quiet.terminal_type_known());
    EXPECT_STREQ(quiet.terminal_type(), "");
}

TEST(TelnetCodecTest, AnOverlongTerminalTypeIsCut) {
    host::TelnetCodec codec;
    codec.ask_terminal_type();
    decode(codec, bytes({IAC, WILL, OPT_TTYPE}) + type_is(std::string(5000, 'x')) + "ok", 7);
    EXPECT_EQ(std::string(codec.terminal_type()), std::string(40, 'x'));
}

TEST(TelnetCodecTest, EndlessSubnegotiationSwallowsButStaysSmall) {
    host::TelnetCodec codec;
    std::string in = bytes({IAC, SB, 24});
    in += std::string(1 << 20, 'x');
    EXPECT_EQ(decode(codec, in, 4096), "");
    EXPECT_EQ(decode(codec, bytes({IAC, SE}) + "ok", 1), "ok");
    EXPECT_LT(sizeof codec, 2048u);
}

// A client that opens with a burst of requests before it agrees to tell
// its type: every one is answered, and the type is still asked for.
TEST(TelnetCodecTest, ABurstOfRequestsLosesNoAnswer) {
    host::TelnetCodec codec;
    codec.ask_terminal_type();
    replies(codec);
    std::string burst, answers;
    for (int option = 100; option < 200; ++option) {
        burst += bytes({IAC, DO, static_cast<std::uint8_t>(option)});
        answers += bytes({IAC, WONT, static_cast<std::uint8_t>(option)});
    }
    burst += bytes({IAC, WILL, OPT_TTYPE});
    decode(codec, burst, burst.size());
    EXPECT_EQ(replies(codec), answers + bytes({IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE}));
}

// A caller who floods negotiation and reads none of it: what is owed stays
// bounded, one answer per option and side, each the door's latest word.
TEST(TelnetCodecTest, FloodsOfNegotiationOweOnlyTheLatestAnswers) {
    host::TelnetCodec codec;
    codec.offer();
    replies(codec);
    std::string in;
    for (int round = 0; round < 200; ++round)
        for (int option = 0; option < 256; ++option) {
            auto o = static_cast<std::uint8_t>(option);
            in += bytes({IAC, DO, o, IAC, WILL, o, IAC, DONT, o, IAC, WONT, o});
        }
    in += bytes({IAC, DO, OPT_ECHO});  // the door's echo on again
    decode(codec, in, 4096);
    std::size_t n;
    const std::uint8_t* owed = codec.replies(&n);
    ASSERT_EQ(n % 3, 0u);  // never half an answer
    std::set<std::pair<bool, int>> seen;
    std::map<int, std::uint8_t> ours;
    for (std::size_t at = 0; at < n; at += 3) {
        ASSERT_EQ(owed[at], IAC);
        bool door_side = owed[at + 1] == WILL || owed[at + 1] == WONT;
        EXPECT_TRUE(seen.insert({door_side, owed[at + 2]}).second) << "option " << int(owed[at + 2]);
        if (door_side)
            ours[owed[at + 2]] = owed[at + 1];
    }
    EXPECT_EQ(ours[OPT_ECHO], WILL);
    EXPECT_EQ(ours[OPT_SGA], WONT);
}

// An answer half sent is finished as it was; a newer one for its option
// goes after it rather than into it.
TEST(TelnetCodecTest, AHalfSentAnswerIsFinishedAsItWas) {
    host::TelnetCodec codec;
    decode(codec, bytes({IAC, DO, OPT_BINARY, IAC, DO, 40}), 6);
    codec.replies_sent(2);  // IAC WILL of WILL BINARY has gone
    decode(codec, bytes({IAC, DONT, OPT_BINARY, IAC, DO, OPT_BINARY, IAC, DONT, OPT_BINARY}), 9);
    EXPECT_EQ(replies(codec), bytes({OPT_BINARY, IAC, WONT, 40, IAC, WONT, OPT_BINARY}));
}

TEST(TelnetCodecTest, AMegabyteOfIacIsHalfAMegabyteOfData) {
    host::TelnetCodec codec;
    std::string in(1 << 20, '\xff');
    std::string out = decode(codec, in, 4096);
    EXPECT_EQ(out, std::string(1 << 19, '\xff'));
}

}  // namespace
