// The BIOS video services of the test PC, on the same bytes as video memory.
#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/intr.h"
#include "tests/test_machine.h"

namespace {

pc::Regs video(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
               std::uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::intr(0x10, r);
    return r;
}

TEST(VideoTest, ModeColumnsAndPage) {
    testpc::TestMachine m;
    pc::Regs r = video(0x0F00);
    EXPECT_EQ(r.al, 3);
    EXPECT_EQ(r.ah, 80);
    EXPECT_EQ(r.bh, 0);
    m.pc.video.set_geometry(132, 43);
    m.pc.video.set_mode(7);
    r = video(0x0F00);
    EXPECT_EQ(r.al, 7);
    EXPECT_EQ(r.ah, 132);
}

TEST(VideoTest, CharacterGeneratorAnswersTheLastRowWhenPresent) {
    testpc::TestMachine m;
    for (int rows : {25, 43, 50}) {
        m.pc.video.set_geometry(80, rows);
        EXPECT_EQ(video(0x1130).dx, rows - 1);
    }
    m.pc.video.set_char_gen(false);
    pc::Regs r = video(0x1130, 0, 0, 0);
    EXPECT_EQ(r.dx, 0);  // an older BIOS leaves the registers alone
    EXPECT_EQ(r.ax, 0x1130);
}

TEST(VideoTest, CursorScrollReadAndWriteShareVideoMemory) {
    testpc::TestMachine m;
    video(0x0200, 0, 0, 0x0305);  // row 3, column 5
    video(0x0900 | 'Q', 0x001E, 3);
    EXPECT_EQ(m.row(3).substr(4, 5), " QQQ ");
    EXPECT_EQ(m.attr(3, 7), 0x1E);
    EXPECT_EQ(video(0x0300).dx, 0x0305);  // writing does not move the cursor

    pc::Regs r = video(0x0800);
    EXPECT_EQ(r.al, 'Q');
    EXPECT_EQ(r.ah, 0x1E);

    std::uint8_t* mem = pc::far_ptr(0xB800, 0);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem[(3 * 80 + 5) * 2], 'Q');

    // Up one line inside rows 2 to 3, columns 5 to 6; blanks in 4Fh.
    video(0x0601, 0x4F00, 0x0205, 0x0306);
    EXPECT_EQ(m.row(2).substr(4, 4), " QQ ");
    EXPECT_EQ(m.row(3).substr(4, 4), "   Q");
    EXPECT_EQ(m.attr(3, 5), 0x4F);
    EXPECT_EQ(m.attr(3, 7), 0x1E);

    video(0x0600, 0x2000, 0x0000, 0x184F);  // AL = 0 blanks all of it
    EXPECT_EQ(m.row(2), std::string(80, ' '));
    EXPECT_EQ(m.attr(24, 79), 0x20);
}

TEST(VideoTest, WritesStopAtTheScreensEnd) {
    testpc::TestMachine m;
    video(0x0200, 0, 0, 0x184E);  // row 24, column 78
    video(0x0900 | 'z', 0x0007, 500);
    EXPECT_EQ(m.row(24).substr(77), " zz");
    EXPECT_EQ(m.row(0)[0], ' ');
}

TEST(VideoTest, ReadingOffTheScreenGivesABlank) {
    testpc::TestMachine m;
    video(0x0200, 0, 0, 0x3000);
    pc::Regs r = video(0x0800);
    EXPECT_EQ(r.ax, 0x0720);
}

TEST(VideoTest, VideoMemoryLivesAtTheModesSegment) {
    testpc::TestMachine m;
    EXPECT_EQ(pc::far_size(0xB800, 0), 80u * 25 * 2);
    EXPECT_EQ(pc::far_size(0xB800, 3990), 10u);
    EXPECT_EQ(pc::far_ptr(0xB800, 4000), nullptr);
    EXPECT_EQ(pc::far_ptr(0xB000, 0), nullptr);
    m.pc.video.set_mode(7);
    EXPECT_NE(pc::far_ptr(0xB000, 0), nullptr);
    EXPECT_EQ(pc::far_ptr(0xB800, 0), nullptr);
    m.pc.video.set_geometry(132, 50);
    EXPECT_EQ(pc::far_size(0xB000, 0), 132u * 50 * 2);
}

}  // namespace
