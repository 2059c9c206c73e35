// The emulated FOSSIL driver on the test machine: each function's answer,
// the status bits, and carrier as the driver reports it.
#include "pc/fossil.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/line_helpers.h"
#include "tests/test_machine.h"

namespace {

using linetest::fossil;

class PcFossilTest : public ::testing::Test {
protected:
    PcFossilTest() { m.pc.fossil.attach(0, &line); }
    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
};

TEST_F(PcFossilTest, InitialiseAnswersTheSignatureOnlyOnABoundPort) {
    pc::Regs r = fossil(0x04);
    EXPECT_EQ(r.ax, 0x1954);
    EXPECT_EQ(r.bh, 5);  // revision
    for (std::uint16_t port : {1, 7, 8, 0xFFFF}) {
        r = fossil(0x04, 0, port);
        EXPECT_EQ(r.ax, 0x0400) << port;  // untouched, as with no driver
    }
}

TEST_F(PcFossilTest, StatusBits) {
    pc::Regs r = fossil(0x03);
    EXPECT_EQ(r.ah, 0x60);  // room, output empty
    EXPECT_EQ(r.al, 0x88);  // carrier, bit 3 always on
    line.send("ab");
    r = fossil(0x03);
    EXPECT_EQ(r.ah, 0x61);
    EXPECT_EQ(fossil(0x02).ax, 'a');
    EXPECT_EQ(fossil(0x02).ax, 'b');
    EXPECT_EQ(fossil(0x03).ah, 0x60);
    line.drop_carrier(0);
    EXPECT_EQ(fossil(0x03).al, 0x08);
}

TEST_F(PcFossilTest, CarrierLastsUntilBytesSentBeforeTheDropAreRead) {
    line.send("bye");
    line.drop_carrier(0);
    EXPECT_TRUE(fossil(0x03).al & 0x80);
    fossil(0x02);
    fossil(0x02);
    EXPECT_TRUE(fossil(0x03).al & 0x80);
    EXPECT_EQ(fossil(0x02).al, 'e');
    EXPECT_FALSE(fossil(0x03).al & 0x80);
}

TEST_F(PcFossilTest, TransmitWithAndWithoutWait) {
    EXPECT_EQ(fossil(0x0B, 'x').ax, 1);
    EXPECT_EQ(fossil(0x01, 'y').ah & 0x40, 0x40);
    EXPECT_EQ(line.sent, "xy");
}

TEST_F(PcFossilTest, ReceiveWaitsInTheIdleCallForTheNextByte) {
    line.send("z", 2500);
    EXPECT_EQ(fossil(0x02).ax, 'z');
    EXPECT_EQ(m.host.ms, 2500u);
    EXPECT_GE(m.host.waits, 3);
}

TEST_F(PcFossilTest, ReceiveWithCarrierGoneTimesOut) {
    line.drop_carrier(0);
    EXPECT_EQ(fossil(0x02).ax, 0x8000);
}

TEST_F(PcFossilTest, LoweringDtrHangsUp) {
    fossil(0x06, 1);
    EXPECT_FALSE(line.hung_up);
    line.send("q");
    fossil(0x06, 0);
    EXPECT_TRUE(line.hung_up);
    EXPECT_FALSE(fossil(0x03).al & 0x80);  // nothing read after a hang-up
    EXPECT_EQ(fossil(0x0B, 'n').ax, 1);    // taken, and goes nowhere
    EXPECT_EQ(line.sent, "");
}

TEST_F(PcFossilTest, PurgePeekAndDeinitialise) {
    line.send("pq");
    EXPECT_EQ(fossil(0x0C).ax, 'p');
    EXPECT_EQ(fossil(0x0C).ax, 'p');
    fossil(0x0A);
    EXPECT_EQ(fossil(0x0C).ax, 0xFFFF);
    pc::Regs r = fossil(0x05);
    EXPECT_EQ(r.ax, 0x0500);
}

TEST_F(PcFossilTest, ControlCAndKAreNotedAndTheTransmitterCanBeHeld) {
    EXPECT_EQ(fossil(0x10, 0x01).ax, 0);
    const struct {
        char byte;
        int noted;
    } received[] = {{'\x03', 1}, {'\x0B', 1}, {'\x0A', 0}, {'c', 0}};
    for (const auto& r : received) {
        SCOPED_TRACE(static_cast<int>(r.byte));
        line.send(std::string("a") + r.byte);
        fossil(0x03);
        EXPECT_EQ(fossil(0x10, 0x01).ax, r.noted);
        EXPECT_EQ(fossil(0x10, 0x01).ax, 0);  // reading it clears it
        EXPECT_EQ(fossil(0x02).al, 'a');      // the bytes themselves stay
        EXPECT_EQ(fossil(0x02).al, r.byte);
    }
    fossil(0x10, 0x02);               // hold output
    fossil(0x0B, 'h');
    EXPECT_EQ(line.sent, "");
    EXPECT_FALSE(fossil(0x03).ah & 0x40);
    fossil(0x10, 0x00);
    EXPECT_EQ(line.sent, "h");
}

TEST_F(PcFossilTest, WatchdogEndsTheProgramWhenCarrierGoes) {
    fossil(0x14, 1);
    EXPECT_TRUE(fossil(0x03).al & 0x80);
    line.drop_carrier(0);
    EXPECT_THROW(fossil(0x03), testpc::Exited);
    fossil(0x14, 0);
    EXPECT_NO_THROW(fossil(0x03));
}

TEST_F(PcFossilTest, WhatTheIdleWaitSees) {
    EXPECT_FALSE(m.pc.fossil.rx_waiting());
    line.send("w");
    fossil(0x03);
    EXPECT_TRUE(m.pc.fossil.rx_waiting());
    int fds[8];
    EXPECT_EQ(m.pc.fossil.poll_fds(fds, 8), 0);  // a scripted line has none
}

// After a wait that found the lines quiet, the next look at a line the
// wait watched takes that answer without asking the line; a byte that came
// meanwhile is read at the look after it, and carrier is still the line's
// own. A line the wait could not watch (no descriptor) is read at once.
TEST_F(PcFossilTest, AQuietWaitAnswersTheNextLookOnly) {
    struct WatchedLine : testpc::ScriptedLine {
        using ScriptedLine::ScriptedLine;
        int poll_fd() const override { return 0; }
    } watched{m.host};
    m.pc.fossil.attach(1, &watched);
    fossil(0x03, 0, 0);  // the ports open
    fossil(0x03, 0, 1);
    line.send("u");
    watched.send("k");
    m.pc.fossil.lines_quiet();
    EXPECT_EQ(fossil(0x03, 0, 0).ah & 0x01, 0x01);
    pc::Regs r = fossil(0x03, 0, 1);
    EXPECT_EQ(r.ah & 0x01, 0);
    EXPECT_EQ(r.al & 0x80, 0x80);
    EXPECT_EQ(fossil(0x03, 0, 1).ah & 0x01, 0x01);
    EXPECT_EQ(fossil(0x02, 0, 1).al, 'k');
}

}  // namespace
