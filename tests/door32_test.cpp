// DOOR32.SYS as each BBS writes it: the habits recognised by who wrote it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "tests/drop_fixture.h"

using namespace droptest;

namespace {

using Door32Test = DropFileTest;

// Line 4 names the BBS: only WWIV writes seconds on line 9.
TEST_F(Door32Test, SecondsOnLineNineOnlyFromWwiv) {
    const struct {
        const char* writer;
        const char* left;
        std::time_t end;
        bool quirk;
    } cases[] = {
        {"WWIV 5.7.2.3456", "2700", kNow + 2700, true},
        {"wwiv", "60", kNow + 60, true},
        {"  WWIV 5.8", "90", kNow + 90, true},
        {"Synchronet 3.20a", "45", kNow + 45 * 60, false},
        {"My WWIV Board", "45", kNow + 45 * 60, false},
        {"", "45", kNow + 45 * 60, false},
    };
    std::vector<std::string> base = fixture_lines("door32_wwiv.sys");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        std::vector<std::string> lines = base;
        lines[3] = c.writer;
        lines[8] = c.left;
        door = DoorSession{};
        ASSERT_EQ(load(put("door32.sys", join_lines(lines, "\n"))), -1);
        EXPECT_EQ(door.time_end, c.end);
        EXPECT_EQ((drop_file.quirks & QUIRK_SECONDS_FOR_MINUTES) != 0, c.quirk);
    }
}

// Line 10 as a word, as Maximus writes it, in place of the number.
TEST_F(Door32Test, EmulationAsAWord) {
    const struct {
        const char* emulation;
        std::uint8_t ansi;
        bool word;
    } cases[] = {
        {"ANSI", 1, true},  {"ansi", 1, true},   {" ANSI", 1, true}, {"AVATAR", 1, true},
        {"RIP", 1, true},   {"ASCII", 0, true},  {"TTY", 0, true},   {"0", 0, false},
        {"1", 1, false},    {"", 0, false},
    };
    std::vector<std::string> base = fixture_lines("door32_maximus.sys");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emulation);
        std::vector<std::string> lines = base;
        lines[9] = c.emulation;
        door = DoorSession{};
        ASSERT_EQ(load(put("door32.sys", join_lines(lines, "\n"))), -1);
        EXPECT_EQ(door.ansi, c.ansi);
        EXPECT_EQ((drop_file.quirks & QUIRK_EMULATION_AS_TEXT) != 0, c.word);
    }
}

}  // namespace
