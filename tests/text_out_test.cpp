// Text put together in a fixed buffer: never past its end, always ended.
#include "pc/text_out.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TextOut, AddsUntilFullThenCutsAndStaysTerminated) {
    char buf[12];
    std::memset(buf, 'x', sizeof buf);
    pc::TextOut t{buf, 8};
    pc::text_add(t, "%s-%d", "ab", 12);
    EXPECT_STREQ(buf, "ab-12");
    EXPECT_EQ(t.len, 5u);
    pc::text_add(t, "%s", "cdefgh");
    EXPECT_STREQ(buf, "ab-12cd");  // 7 characters and the end in 8 bytes
    EXPECT_EQ(t.len, 7u);
    pc::text_add(t, "more");
    EXPECT_STREQ(buf, "ab-12cd");
    EXPECT_EQ(buf[8], 'x');  // nothing written past the size

    char one[1];
    pc::TextOut empty{one, 1};
    pc::text_add(empty, "anything");
    EXPECT_EQ(empty.len, 0u);
}

}  // namespace
