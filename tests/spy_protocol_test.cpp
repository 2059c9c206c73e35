// The spy messages: what is written is read back the same, and what does
// not fit a layout is refused.
#include "host/spy/spy_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace host::spy;

TEST(SpyFacts, RoundTripKeepsEveryFieldAndCutsLongNames) {
    Facts in;
    in.node = 200;
    in.pid = 123456;
    in.minutes_left = -3;
    in.on_line = true;
    std::memset(in.caller_name, 'N', sizeof in.caller_name);  // no terminator at all
    in.caller_name[0] = '\x82';
    std::strcpy(in.program_name, "TEST PROGRAM");
    std::uint8_t message[facts_size];
    ASSERT_EQ(encode_facts(in, message), facts_size);
    Facts out;
    ASSERT_TRUE(decode_facts(message, sizeof message, out));
    EXPECT_EQ(out.node, 200);
    EXPECT_EQ(out.pid, 123456);
    EXPECT_EQ(out.minutes_left, -3);
    EXPECT_TRUE(out.on_line);
    EXPECT_EQ(std::string(out.caller_name), "\x82" + std::string(sizeof in.caller_name - 2, 'N'));
    EXPECT_STREQ(out.program_name, "TEST PROGRAM");
}

TEST(SpyScreen, RoundTripGivesTheSameCellsSizeAndCursor) {
    pc::Video door;
    door.set_geometry(132, 43);
    for (std::size_t i = 0; i < door.size(); ++i)
        door.cells()[i] = static_cast<std::uint8_t>(i * 7);
    door.set_cursor(42, 131);
    std::vector<std::uint8_t> message(max_message);
    std::size_t n = encode_screen(door, message.data());
    pc::Video viewer;
    ASSERT_TRUE(decode_screen(message.data(), n, viewer));
    EXPECT_EQ(viewer.cols(), 132);
    EXPECT_EQ(viewer.rows(), 43);
    EXPECT_EQ(std::memcmp(viewer.cells(), door.cells(), door.size()), 0);
    EXPECT_EQ(viewer.cursor_row(), 42);
    EXPECT_EQ(viewer.cursor_col(), 131);
}

// The BIOS may put the cursor past the screen; the viewer then hides it.
TEST(SpyScreen, ACursorOffTheScreenStaysOffIt) {
    for (auto [row, col] : {std::pair{25, 0}, {0, 80}, {-1, 3}, {300, 300}}) {
        pc::Video door;
        door.set_cursor(row, col);
        std::vector<std::uint8_t> message(max_message);
        std::size_t n = encode_screen(door, message.data());
        pc::Video viewer;
        ASSERT_TRUE(decode_screen(message.data(), n, viewer));
        bool inside = viewer.cursor_row() < viewer.rows() && viewer.cursor_col() < viewer.cols();
        EXPECT_FALSE(inside) << row << "," << col;
    }
}

TEST(SpyScreen, RefusesMessagesThatDoNotFitTheirSize) {
    pc::Video door;
    std::vector<std::uint8_t> good(max_message);
    std::size_t n = encode_screen(door, good.data());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> message;
    } cases[] = {
        {"empty", {}},
        {"header only", {screen_kind, 80, 25, 0}},
        {"one byte short", std::vector<std::uint8_t>(good.begin(), good.begin() + n - 1)},
        {"one byte long", std::vector<std::uint8_t>(good.begin(), good.begin() + n + 1)},
        {"no columns", {screen_kind, 0, 25, 0, 0}},
        {"no rows", {screen_kind, 80, 0, 0, 0}},
        {"too many columns", std::vector<std::uint8_t>{screen_kind, 200, 1, 0, 0}},
        {"another kind", std::vector<std::uint8_t>{facts_kind, 1, 1, 0, 0, ' ', 7}},
    };
    cases[6].message.resize(5 + 200 * 2);
    for (const Case& c : cases) {
        pc::Video viewer;
        viewer.put_cell(0, 0, 'x', 0x1F);
        EXPECT_FALSE(decode_screen(c.message.data(), c.message.size(), viewer)) << c.what;
        EXPECT_EQ(viewer.char_at(0, 0), 'x') << c.what << ": the screen was changed";
    }
}

TEST(SpyEnd, RoundTripOfExitsAndSignals) {
    for (End in : {End{false, 105}, End{false, 0}, End{true, 15}, End{false, -1}}) {
        std::uint8_t message[end_size];
        ASSERT_EQ(encode_end(in, message), end_size);
        End out;
        ASSERT_TRUE(decode_end(message, sizeof message, out));
        EXPECT_EQ(out.by_signal, in.by_signal);
        EXPECT_EQ(out.number, in.number);
        EXPECT_FALSE(decode_end(message, sizeof message - 1, out));
    }
}

TEST(SpyKeys, RoundTripUpToTheMostAndRefusesHalfKeys) {
    host::PcKey keys[max_keys + 5];
    for (int i = 0; i < max_keys + 5; ++i)
        keys[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i)};
    std::uint8_t message[1 + 2 * max_keys];
    std::size_t n = encode_keys(keys, max_keys + 5, message);  // cut to the most
    EXPECT_EQ(n, sizeof message);
    host::PcKey out[max_keys];
    ASSERT_EQ(decode_keys(message, n, out), max_keys);
    for (int i = 0; i < max_keys; ++i)
        EXPECT_EQ(out[i], keys[i]) << i;

    EXPECT_EQ(decode_keys(message, 1, out), 0);      // no keys is fine
    EXPECT_EQ(decode_keys(message, 2, out), -1);     // half a key
    EXPECT_EQ(decode_keys(message, 0, out), -1);     // nothing at all
    std::uint8_t attach = attach_kind;
    EXPECT_EQ(decode_keys(&attach, 1, out), -1);     // another kind
    std::uint8_t too_long[1 + 2 * max_keys + 2] = {keys_kind};
    EXPECT_EQ(decode_keys(too_long, sizeof too_long, out), -1);
}

}  // namespace
