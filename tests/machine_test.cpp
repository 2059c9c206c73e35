// The test PC itself: interrupts reach their devices and the clock is virtual.
#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/intr.h"
#include "tests/test_machine.h"

namespace {

TEST(MachineTest, KeyboardStatusAndDosReadOfAnExtendedKey) {
    testpc::TestMachine m;
    pc::Regs r;
    r.ah = 0x01;
    pc::intr(0x16, r);
    EXPECT_TRUE(r.flags & pc::ZF);

    m.host.ext_key(0x2D);
    r = pc::Regs();
    r.ah = 0x01;
    pc::intr(0x16, r);
    EXPECT_FALSE(r.flags & pc::ZF);
    EXPECT_EQ(r.ax, 0x2D00);

    r.ah = 0x08;
    pc::intr(0x21, r);
    EXPECT_EQ(r.al, 0);
    r.ah = 0x08;
    pc::intr(0x21, r);
    EXPECT_EQ(r.al, 0x2D);
}

TEST(MachineTest, IdleAdvancesTheVirtualClockToTheNextSecondOrKey) {
    testpc::TestMachine m;
    m.host.ms = 400;
    pc::Regs r;
    pc::intr(0x28, r);
    EXPECT_EQ(m.host.ms, 1000u);
    m.host.key_at(1300, 0x1E, 'a');
    pc::intr(0x28, r);
    EXPECT_EQ(m.host.ms, 1300u);
    pc::intr(0x28, r);  // a key is waiting: no wait at all
    EXPECT_EQ(m.host.ms, 1300u);
    EXPECT_EQ(pc::time_now(), testpc::TestHost::epoch + 1);
}

// A door polling for a key between lines of output goes on at once; one
// that only waits sleeps.
TEST(MachineTest, IdleWaitsOnlyWhenNothingWasShownSinceTheLastIdle) {
    testpc::TestMachine m;
    m.host.ms = 400;
    pc::Regs r;
    r.al = 'x';
    pc::intr(0x29, r);
    pc::intr(0x28, r);
    EXPECT_EQ(m.host.ms, 400u);
    pc::intr(0x28, r);
    EXPECT_EQ(m.host.ms, 1000u);
    pc::stdout_puts("y");
    pc::intr(0x28, r);
    EXPECT_EQ(m.host.ms, 1000u);
}

TEST(MachineTest, TicksRunAtEighteenPointTwoASecond) {
    testpc::TestMachine m;
    m.host.ms = 10000;
    EXPECT_EQ(pc::bios_ticks(), 182u);
}

TEST(MachineTest, ExitIsCaughtAsAnException) {
    testpc::TestMachine m;
    try {
        pc::exit(104);
        FAIL();
    } catch (const testpc::Exited& e) {
        EXPECT_EQ(e.code, 104);
    }
}

}  // namespace
