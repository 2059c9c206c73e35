// The CP437 / UTF-8 translation for callers on xterm-like terminals.
#include "host/line/utf8_stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string encode(host::Utf8Stage& stage, const std::string& in) {
    std::vector<std::uint8_t> out(host::Utf8Stage::max_out(in.size()));
    std::size_t n = stage.encode(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(),
                                 out.data());
    return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

std::string decode(host::Utf8Stage& stage, std::string in) {
    auto* p = reinterpret_cast<std::uint8_t*>(in.data());
    return in.substr(0, stage.decode(p, in.size()));
}

TEST(Utf8StageTest, DoorOutputBecomesUtf8) {
    const struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"ASCII and controls pass", "Hi\r\n\b \b\x07\t\x1b[1;33m", "Hi\r\n\b \b\x07\t\x1b[1;33m"},
        {"a box of line drawing", "\xDA\xC4\xBF\r\n\xB3 \xB3\r\n\xC0\xC4\xD9",
         "┌─┐\r\n│ │\r\n└─┘"},
        {"double lines and blocks", "\xC9\xCD\xBB\xDB\xB0", "╔═╗█░"},
        {"accented letters", "caf\x82 \x81", "café ü"},
        {"FFh is a no-break space", "\xFF", "\xC2\xA0"},
        {"a clear also homes", "\x1b[0m\x1b[2JText", "\x1b[0m\x1b[2J\x1b[HText"},
        {"only the whole-screen clear", "\x1b[K\x1b[J\x1b[1J", "\x1b[K\x1b[J\x1b[1J"},
        {"ESC ESC [ 2 J", "\x1b\x1b[2J", "\x1b\x1b[2J\x1b[H"},
    };
    for (const auto& c : cases) {
        host::Utf8Stage stage;
        EXPECT_EQ(encode(stage, c.in), c.out) << c.what;
    }
}

// The driver hands text over in pieces that may cut a clear anywhere.
TEST(Utf8StageTest, AClearCutAnywhereStillHomes) {
    const std::string clear = "\x1b[2J";
    for (std::size_t cut = 1; cut < clear.size(); ++cut) {
        host::Utf8Stage stage;
        std::string out = encode(stage, "a" + clear.substr(0, cut));
        out += encode(stage, clear.substr(cut) + "b");
        EXPECT_EQ(out, "a\x1b[2J\x1b[Hb") << "cut at " << cut;
    }
}

TEST(Utf8StageTest, CallerInputBecomesCp437) {
    const struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"ASCII passes", "john\r", "john\r"},
        {"DEL is BS", "ab\x7f", "ab\b"},
        {"an accented letter is one byte", "\xC3\xA9", "\x82"},
        {"three-byte characters", "\xE2\x94\x80\xE2\x96\x88", "\xC4\xDB"},
        {"no CP437 form: dropped", "a\xE2\x82\xAC" "b\xF0\x9F\x98\x80" "c", "abc"},
        {"a stray continuation is dropped", "a\x80\xBF" "b", "ab"},
        {"a cut-short character is dropped", "\xC3" "a", "a"},
        {"overlong forms are dropped", "\xE0\x83\xA9\xC0\xA9", ""},
        {"bytes that start nothing", "\xF8\xFF\xFE" "x", "x"},
        {"cursor keys pass", "\x1b[A", "\x1b[A"},
    };
    for (const auto& c : cases) {
        host::Utf8Stage stage;
        EXPECT_EQ(decode(stage, c.in), c.out) << c.what;
    }
}

TEST(Utf8StageTest, ACharacterSplitBetweenReadsIsWhole) {
    const std::string box = "\xE2\x94\x8C";  // U+250C, CP437 DAh
    for (std::size_t cut = 1; cut < box.size(); ++cut) {
        host::Utf8Stage stage;
        std::string out = decode(stage, "x" + box.substr(0, cut));
        out += decode(stage, box.substr(cut) + "y");
        EXPECT_EQ(out, "x\xDAy") << "cut at " << cut;
    }
}

}  // namespace
