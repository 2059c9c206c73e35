// The sysop terminal's key decoder, driven by what real terminals send.
#include "host/sysop/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::KeyDecoder;
using host::PcKey;

// Feeds the bytes; "|" in the input stands for the escape wait running out.
std::vector<PcKey> decode(const std::string& bytes) {
    KeyDecoder d;
    std::vector<PcKey> keys;
    auto take = [&](const host::PcKeys& k) {
        for (int i = 0; i < k.count; ++i)
            keys.push_back(k.key[i]);
    };
    for (char c : bytes) {
        if (c == '|')
            take(d.timeout());
        else
            take(d.feed(static_cast<std::uint8_t>(c)));
    }
    return keys;
}

struct Case {
    const char* terminal;
    std::string bytes;
    std::vector<PcKey> keys;
};

constexpr PcKey ext(std::uint8_t scan) { return {scan, 0}; }

const Case cases[] = {
    // Plain keys.
    {"any", "aZ5 ", {{0x1E, 'a'}, {0x2C, 'Z'}, {0x06, '5'}, {0x39, ' '}}},
    {"any", "-=~", {{0x0C, '-'}, {0x0D, '='}, {0x29, '~'}}},
    {"any", "\r", {{0x1C, '\r'}}},
    {"any", "\n", {{0x1C, '\r'}}},
    {"any", "\x7f", {{0x0E, 0x08}}},
    {"any", "\b", {{0x0E, 0x08}}},
    {"any", "\t", {{0x0F, '\t'}}},
    {"any", "\x03", {{0x2E, 0x03}}},  // Ctrl-C is a key, not a signal
    {"any", std::string(1, '\0'), {ext(0x03)}},
    {"UTF-8", "\xc3\xa9\xc3\x87", {{0, 0x82}, {0, 0x80}}},  // é Ç
    {"UTF-8", "\xe2\x95\x90", {{0, 0xCD}}},                  // ═
    {"UTF-8 not in the PC set", "\xe2\x82\xac" "a", {{0x1E, 'a'}}},  // € dropped
    {"UTF-8 cut short", "\xc3" "a", {{0x1E, 'a'}}},
    {"UTF-8 overlong", "\xe0\x80\xa9", {}},
    {"stray byte", "\x80\xff", {}},
    // Escape and Alt.
    {"any", "\x1b|", {{0x01, 0x1B}}},
    {"any", "\x1b\x1b|", {{0x01, 0x1B}, {0x01, 0x1B}}},
    {"xterm", "\x1bh", {ext(0x23)}},   // Alt-H
    {"xterm", "\x1bH", {ext(0x23)}},   // Alt-Shift-H
    {"xterm", "\x1bx", {ext(0x2D)}},   // Alt-X
    {"xterm", "\x1b-", {ext(0x82)}},   // Alt-minus
    {"xterm", "\x1b=", {ext(0x83)}},   // Alt-equals
    {"xterm", "\x1b" "1", {ext(0x78)}},
    {"xterm", "\x1b" "9", {ext(0x80)}},
    {"xterm", "\x1b" "0", {ext(0x81)}},
    {"xterm", "\x1bO|", {ext(0x18)}},  // Alt-O, told from SS3 by the wait
    {"xterm", "\x1b;", {}},            // Alt with a key the PC has no code for
    {"xterm", "\x1b[|", {}},
    {"xterm", "\x1b\r", {}},
    // Cursor keys.
    {"xterm", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(0x48), ext(0x50), ext(0x4D), ext(0x4B)}},
    {"xterm app mode, tmux", "\x1bOA\x1bOB\x1bOC\x1bOD",
     {ext(0x48), ext(0x50), ext(0x4D), ext(0x4B)}},
    {"xterm Ctrl-Up", "\x1b[1;5A", {ext(0x48)}},
    {"xterm Shift-Right", "\x1b[1;2C", {ext(0x4D)}},
    // Home, End and the editing keys.
    {"xterm", "\x1b[H\x1b[F", {ext(0x47), ext(0x4F)}},
    {"xterm app mode", "\x1bOH\x1bOF", {ext(0x47), ext(0x4F)}},
    {"Linux console, tmux, screen", "\x1b[1~\x1b[4~", {ext(0x47), ext(0x4F)}},
    {"rxvt", "\x1b[7~\x1b[8~", {ext(0x47), ext(0x4F)}},
    {"any", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(0x52), ext(0x53), ext(0x49), ext(0x51)}},
    {"xterm Ctrl-Delete", "\x1b[3;5~", {ext(0x53)}},
    {"xterm Shift-Tab", "\x1b[Z", {ext(0x0F)}},
    // Function keys.
    {"xterm, tmux, screen", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E)}},
    {"Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E), ext(0x3F)}},
    {"rxvt, vt220", "\x1b[11~\x1b[14~", {ext(0x3B), ext(0x3E)}},
    {"any", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {ext(0x3F), ext(0x40), ext(0x41), ext(0x42), ext(0x43), ext(0x44)}},
    {"xterm Shift-F1", "\x1b[1;2P", {ext(0x3B)}},
    {"old xterm Ctrl-F1", "\x1bO5P", {ext(0x3B)}},
    // Keypad in application mode.
    {"xterm keypad", "\x1bOM\x1bOp\x1bOy", {{0x1C, '\r'}, {0x52, '0'}, {0x49, '9'}}},
    // Unknown and broken sequences are dropped whole.
    {"unknown tilde key", "\x1b[99~a", {{0x1E, 'a'}}},
    {"focus report", "\x1b[I", {}},
    {"SGR mouse report", "\x1b[<0;12;5Ma", {{0x1E, 'a'}}},
    {"overlong number", "\x1b[12345~", {}},
    {"number past any int", "\x1b[4444444444444444444444~a", {{0x1E, 'a'}}},
    {"digits past any count", "\x1b[" + std::string(5000, '4') + "Aa", {{0x1E, 'a'}}},
    {"unknown SS3", "\x1bOz", {}},
    {"Linux console, no key", "\x1b[[Z", {}},
    {"cut by the wait", "\x1b[1|A", {{0x1E, 'A'}}},
    {"cut by a new sequence", "\x1b[1\x1b[B", {ext(0x50)}},
    {"cut by Enter", "\x1bO5\r", {{0x1C, '\r'}}},
};

TEST(KeyDecoder, TurnsTerminalBytesIntoPcKeys) {
    for (const Case& c : cases) {
        std::vector<PcKey> got = decode(c.bytes);
        ASSERT_EQ(got.size(), c.keys.size()) << c.terminal << ": " << testing::PrintToString(c.bytes);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].scan, c.keys[i].scan) << c.terminal << " key " << i;
            EXPECT_EQ(got[i].ch, c.keys[i].ch) << c.terminal << " key " << i;
        }
    }
}

TEST(KeyDecoder, AsksForTheWaitOnlyInsideASequence) {
    KeyDecoder d;
    EXPECT_FALSE(d.waiting());
    d.feed(0x1B);
    EXPECT_TRUE(d.waiting());
    d.feed('[');
    EXPECT_TRUE(d.waiting());
    d.feed('A');
    EXPECT_FALSE(d.waiting());
    d.feed('x');
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(d.timeout().count, 0);  // nothing pending: the wait means nothing
}

}  // namespace
