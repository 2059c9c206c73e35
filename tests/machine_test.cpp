// The test PC itself: interrupts reach their devices and the clock is virtual.
#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/intr.h"
#include "pc/machine.h"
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
    pc::intr(0x28, r);  // the first call comes from the door's own work
    EXPECT_EQ(m.host.ms, 400u);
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
    pc::intr(0x28, r);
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

// A door that looks for a key between pieces of its own work goes on at
// once; only coming back with nothing done puts it to sleep.
TEST(MachineTest, IdleYieldsToADoorThatWorksBetweenCalls) {
    testpc::TestMachine m;
    m.host.ms = 400;
    pc::Regs r;
    for (int i = 0; i < 20; ++i) {
        m.host.advance_ms(5);  // the door's own work
        pc::intr(0x28, r);
    }
    EXPECT_EQ(m.host.ms, 500u);
    pc::intr(0x28, r);
    EXPECT_EQ(m.host.ms, 1000u);
}

// The PC's two other waits: to a clock second, which input does not cut
// short, and for a caller's byte within one timer tick.
class MachineWaits : public ::testing::Test {
protected:
    MachineWaits() { m.pc.fossil.attach(0, &line); }
    ~MachineWaits() override { m.pc.fossil.attach(0, nullptr); }

    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
};

TEST_F(MachineWaits, SleepToASecondLetsInputWait) {
    m.host.ms = 50;
    line.send("x", 0);
    line.send("y", 100);
    m.host.key_at(200, 0x1E, 'a');
    pc::sleep_until(testpc::TestHost::epoch + 2);
    EXPECT_EQ(m.host.ms, 2000u);
    EXPECT_EQ(pc::time_now(), testpc::TestHost::epoch + 2);
}

TEST_F(MachineWaits, SleepToASecondEndsWhenTheLineHangsUp) {
    line.drop_carrier(700);
    pc::sleep_until(testpc::TestHost::epoch + 3);
    EXPECT_EQ(m.host.ms, 700u);
}

TEST_F(MachineWaits, WaitForACallersByteEndsWithItsTick) {
    m.host.ms = 10;
    pc::wait_for_caller_byte(pc::bios_ticks());
    EXPECT_EQ(m.host.ms, 55u);  // tick 1 begins at 54.9 ms
    line.send("z", 70);
    pc::wait_for_caller_byte(pc::bios_ticks());
    EXPECT_EQ(m.host.ms, 70u);
}

TEST_F(MachineWaits, WaitForACallersByteIsOverOnceTheTickHasMoved) {
    m.host.ms = 10;
    std::uint32_t noted = pc::bios_ticks();
    m.host.ms = 60;
    pc::wait_for_caller_byte(noted);
    EXPECT_EQ(m.host.waits, 0);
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
