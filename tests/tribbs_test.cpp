// TRIBBS.SYS with and without its birth-date line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "tests/drop_fixture.h"

using namespace droptest;

namespace {

using TribbsTest = DropFileTest;

// Only a short file whose line 10 is the node (a number) lacks the birth
// date; one cut short after its birth date is read in the full layout.
TEST_F(TribbsTest, TheBirthDateLineIsMissingOnlyWhereTheNodeStands) {
    std::vector<std::string> full = fixture_lines("tribbs_synchronet.sys");
    std::vector<std::string> cut = full;
    cut.resize(18);
    ASSERT_EQ(load(put("TRIBBS.SYS", join_lines(cut))), -1);
    EXPECT_STREQ(door.birth_date, "04/17/71");
    EXPECT_EQ(door.node, 2);
    EXPECT_EQ(door.baud, 38400u);
    EXPECT_STREQ(door.sysop_name, "Dale Ferrin");
    EXPECT_STREQ(door.alias, "");
    EXPECT_EQ(drop_file.quirks, 0);

    std::vector<std::string> without = full;
    without.erase(without.begin() + 9);
    door = DoorSession{};
    ASSERT_EQ(load(put("TRIBBS.SYS", join_lines(without))), -1);
    EXPECT_STREQ(door.birth_date, "");
    EXPECT_EQ(door.node, 2);
    EXPECT_EQ(door.baud, 38400u);
    EXPECT_STREQ(door.alias, "Wavecrest");
    EXPECT_EQ(drop_file.quirks, QUIRK_NO_BIRTH_DATE_LINE);
}

TEST_F(TribbsTest, AnsiAndALocalSession) {
    std::vector<std::string> lines = fixture_lines("tribbs_synchronet.sys");
    lines[5] = "N";
    lines[12] = "0";
    ASSERT_EQ(load(put("TRIBBS.SYS", join_lines(lines))), -1);
    EXPECT_EQ(door.ansi, 0);
    EXPECT_EQ(door.baud, 0u);
}

}  // namespace
