// The part of an 80 x 25 screen that a terminal shows: all of it when it is
// large enough; else the status rows at the bottom and the cursor's part
// above them.
#include "host/sysop/viewport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The screen rows on the terminal's rows, top to bottom.
std::vector<int> rows_shown(const host::Viewport& v) {
    std::vector<int> rows;
    for (int t = 0; t < v.shown_rows(); ++t)
        rows.push_back(v.screen_row(t));
    return rows;
}

std::vector<int> range(int first, int last) {
    std::vector<int> rows;
    for (int r = first; r <= last; ++r)
        rows.push_back(r);
    return rows;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Viewport, ALargeEnoughTerminalShowsEveryCellInItsPlace) {
    for (auto [term_rows, term_cols] : {std::pair{25, 80}, std::pair{40, 132}}) {
        host::Viewport v;
        v.fit(25, 80, term_rows, term_cols);
        for (auto [row, col] : {std::pair{22, 79}, std::pair{0, 0}, std::pair{24, 79}})
            EXPECT_FALSE(v.follow(row, col));
        EXPECT_EQ(rows_shown(v), range(0, 24));
        EXPECT_EQ(v.shown_cols(), 80);
        EXPECT_EQ(v.left(), 0);
    }
}

// The terminal's size, then where the cursor goes: which screen rows show.
TEST(Viewport, AShortTerminalKeepsTheStatusRowsAndTheCursorRow) {
    struct Case {
        int term_rows;
        std::vector<int> cursor_rows;  // followed in turn
        std::vector<int> shown;
    } cases[] = {
        {20, {5}, range(0, 17) + range(23, 24)},
        {20, {21}, range(4, 21) + range(23, 24)},         // down: the least move
        {20, {21, 10}, range(4, 21) + range(23, 24)},     // inside: no move
        {20, {21, 2}, range(2, 19) + range(23, 24)},      // up: the least move
        {20, {21, 24}, range(4, 21) + range(23, 24)},     // on the status line: no move
        {3, {12}, {12, 23, 24}},
        {2, {12}, {12, 23}},
        {1, {12}, {12}},
        {0, {12}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.term_rows << " rows, cursor last on row " << c.cursor_rows.back());
        host::Viewport v;
        v.fit(25, 80, c.term_rows, 80);
        for (int row : c.cursor_rows)
            v.follow(row, 0);
        EXPECT_EQ(rows_shown(v), c.shown);
    }
}

TEST(Viewport, ANarrowTerminalFollowsTheCursorAcross) {
    host::Viewport v;
    v.fit(25, 80, 20, 70);
    EXPECT_TRUE(v.follow(21, 75));
    EXPECT_EQ(v.left(), 6);
    int t_row = -1, t_col = -1;
    ASSERT_TRUE(v.on_terminal(21, 75, t_row, t_col));
    EXPECT_EQ(t_row, 17);
    EXPECT_EQ(t_col, 69);
    ASSERT_TRUE(v.on_terminal(24, 6, t_row, t_col));  // the status rows move with it
    EXPECT_EQ(t_row, 19);
    EXPECT_EQ(t_col, 0);
    EXPECT_FALSE(v.on_terminal(24, 5, t_row, t_col));
    EXPECT_FALSE(v.on_terminal(2, 10, t_row, t_col));  // above the shown rows
    EXPECT_FALSE(v.follow(24, 0));                     // the status line moves nothing
    EXPECT_TRUE(v.follow(21, 0));
    EXPECT_EQ(v.left(), 0);
}

TEST(Viewport, GrowingTheTerminalBringsTheWholeScreenBack) {
    host::Viewport v;
    v.fit(25, 80, 10, 40);
    v.follow(22, 79);
    EXPECT_TRUE(v.fit(25, 80, 25, 80));
    EXPECT_EQ(rows_shown(v), range(0, 24));
    EXPECT_EQ(v.left(), 0);
    EXPECT_FALSE(v.fit(25, 80, 25, 80));
}

}  // namespace
