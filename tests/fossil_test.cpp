// The kit's side of the caller link: requests as they reach INT 14h, the
// status byte, the driver check, the carrier watch and the hang-up.
#include "kit/fossil.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "kit/door.h"
#include "kit/held_output.h"
#include "pc/crt.h"
#include "pc/intr.h"
#include "tests/test_machine.h"

namespace {

using testpc::exit_code;

// A stand-in driver: answers each request with the next scripted (AH, AL),
// or a fixed AX for function 04h.
class FakeDriver : public pc::Device {
public:
    void interrupt(std::uint8_t, pc::Regs& r) override {
        if (r.ah == 0x04) {
            r.ax = init_answer;
            return;
        }
        if (r.ah == 0x03 && !status.empty()) {
            r.ah = status.front().first;
            r.al = status.front().second;
            if (status.size() > 1)
                status.pop_front();
            return;
        }
        r.al = al_answer;
    }
    std::uint16_t init_answer = 0x1954;
    std::uint8_t al_answer = 0x5A;
    std::deque<std::pair<std::uint8_t, std::uint8_t>> status;
};

class FossilTest : public ::testing::Test {
protected:
    FossilTest() {
        door = DoorSession();
        door.baud = 2400;
        door.com_port = 0;
        door.time_end = pc::time_now() + 1800;
        door_shutting_down = false;
        door_is_ending = false;
        m.pc.fossil.attach(0, &line);
    }
    ~FossilTest() override { door = DoorSession(); }

    void use_fake() { pc::set_vector(0x14, &fake); }
    std::vector<std::uint8_t> functions() const {
        std::vector<std::uint8_t> out;
        for (const auto& r : m.requests(0x14))
            out.push_back(static_cast<std::uint8_t>(r.ax >> 8));
        return out;
    }

    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
    FakeDriver fake;
};

TEST_F(FossilTest, LocalSessionNeverReachesTheDriver) {
    door.baud = 0;
    for (int fn : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0B, 0x10, 0x14, 0x1B})
        EXPECT_EQ(fossil_call(static_cast<std::uint8_t>(fn), 'x'), 0) << fn;
    EXPECT_EQ(carrier_check(), 0);
    EXPECT_TRUE(m.requests(0x14).empty());
    EXPECT_EQ(line.sent, "");
}

TEST_F(FossilTest, RegistersOfEachRequest) {
    use_fake();
    door.com_port = 3;
    struct Case {
        std::uint8_t fn;
        bool loads_al;
        std::uint8_t result;
    } cases[] = {
        {0x01, true, 0},    {0x02, false, 0x5A}, {0x05, false, 0}, {0x06, true, 0},
        {0x0B, true, 0x5A}, {0x10, true, 0},     {0x14, true, 0},  {0x07, false, 0},
    };
    for (const Case& c : cases) {
        m.log.clear();
        EXPECT_EQ(fossil_call(c.fn, 0x41), c.result) << int(c.fn);
        auto reqs = m.requests(0x14);
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].ax, (c.fn << 8) | (c.loads_al ? 0x41 : 0)) << int(c.fn);
        EXPECT_EQ(reqs[0].dx, 3);
        EXPECT_EQ(reqs[0].bx, 0);
        EXPECT_EQ(reqs[0].cx, 0);
    }
}

TEST_F(FossilTest, StatusByteTakesBitSevenFromAl) {
    use_fake();
    struct Case {
        std::uint8_t ah, al, expected;
    } cases[] = {
        {0x00, 0x80, 0x80}, {0x80, 0x00, 0x00}, {0x61, 0x88, 0xE1},
        {0xFF, 0x7F, 0x7F}, {0x7F, 0xFF, 0xFF}, {0x1C, 0x08, 0x1C},
    };
    for (const Case& c : cases) {
        fake.status = {{c.ah, c.al}};
        EXPECT_EQ(fossil_call(0x03, 0), c.expected) << int(c.ah) << " " << int(c.al);
    }
}

TEST_F(FossilTest, DriverThatAnswersTheSignatureIsAccepted) {
    use_fake();
    EXPECT_EQ(fossil_call(0x04, 0), 0);
    EXPECT_EQ(m.requests(0x14)[0].ax, 0x0400);
    EXPECT_EQ(m.host.out, "");
}

TEST_F(FossilTest, AnyOtherAnswerToInitialiseEndsWith104) {
    use_fake();
    for (std::uint16_t answer : {0x0000, 0x1953, 0x5419, 0x0400, 0xFFFF}) {
        fake.init_answer = answer;
        m.host.out.clear();
        EXPECT_EQ(exit_code([] { fossil_call(0x04, 0); }), 104) << answer;
        EXPECT_EQ(m.host.out, "\nFossil not responding...RTFM.\n");
    }
}

TEST_F(FossilTest, NoDriverAtAllEndsWith104) {
    pc::set_vector(0x14, nullptr);
    EXPECT_EQ(exit_code([] { fossil_call(0x04, 0); }), 104);
}

TEST_F(FossilTest, TheEmulatedDriverAnswersOnABoundPortOnly) {
    EXPECT_EQ(fossil_call(0x04, 0), 0);
    door.com_port = 1;
    EXPECT_EQ(exit_code([] { fossil_call(0x04, 0); }), 104);
}

TEST_F(FossilTest, FlushIsTwoStatusRequestsAPassUntilOutputIsEmpty) {
    use_fake();
    fake.status = {{0x00, 0x80}, {0x20, 0x80}, {0x00, 0x80}, {0x20, 0x80},
                   {0x00, 0x80}, {0x60, 0x80}};
    EXPECT_EQ(fossil_call(0x08, 0), 0);
    EXPECT_EQ(functions(), std::vector<std::uint8_t>(6, 0x03));
}

TEST_F(FossilTest, SentBytesReachTheLineAndTheFlushEnds) {
    for (char c : std::string("hi\xff"))
        EXPECT_EQ(fossil_call(0x0B, static_cast<std::uint8_t>(c)), 1);
    fossil_call(0x08, 0);
    EXPECT_EQ(line.sent, "hi\xff");
}

TEST_F(FossilTest, CarrierPresentReturnsTheLineStatus) {
    line.send("k");
    EXPECT_EQ(carrier_check() & 0x01, 0x01);
    EXPECT_EQ(fossil_call(0x02, 0), 'k');
    EXPECT_EQ(carrier_check() & 0x01, 0x00);
    EXPECT_EQ(m.host.sleeps, 0);
}

TEST_F(FossilTest, CarrierBackWithinTheSecondOfGraceIsIgnored) {
    line.drop_carrier(0, 800);
    carrier_check();
    EXPECT_EQ(m.host.sleeps, 1);
    EXPECT_EQ(m.host.ms, 1000u);
    EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x03, 0x03}));
    EXPECT_EQ(door.baud, 2400);
    EXPECT_FALSE(line.hung_up);
}

TEST_F(FossilTest, CarrierStillGoneHangsUpGoesLocalAndEndsWith105) {
    line.drop_carrier(0);
    EXPECT_EQ(exit_code([] { carrier_check(); }), 105);
    EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x03, 0x03, 0x06}));
    EXPECT_EQ(m.requests(0x14)[2].ax, 0x0600);
    EXPECT_EQ(door.baud, 0);
    EXPECT_TRUE(line.hung_up);
    EXPECT_EQ(m.host.out, "\n\x04 Lost carrier...\n");
    // Now local: nothing reaches the driver any more.
    m.log.clear();
    fossil_call(0x08, 0);
    fossil_call(0x05, 0);
    EXPECT_TRUE(m.requests(0x14).empty());
}

TEST_F(FossilTest, CarrierLostWhileShutDownDrainsEndsWith105) {
    use_fake();
    door_shutting_down = true;
    // Output still queued (bit 6 clear), then the caller goes.
    fake.status = {{0x00, 0x80}, {0x00, 0x80}, {0x00, 0x80}, {0x00, 0x00}};
    EXPECT_EQ(exit_code([] { fossil_call(0x08, 0); }), 105);
    EXPECT_EQ(door.baud, 0);
    EXPECT_EQ(m.host.out, "\n\x04 Lost carrier...\n");
}

TEST_F(FossilTest, HangupLowersDtrKeepsBaudAndEndsWith105) {
    EXPECT_EQ(exit_code([] { door_hangup(); }), 105);
    EXPECT_EQ(functions(), std::vector<std::uint8_t>{0x06});
    EXPECT_EQ(m.requests(0x14)[0].ax, 0x0600);
    EXPECT_EQ(door.baud, 2400);
    EXPECT_TRUE(line.hung_up);
    EXPECT_EQ(m.host.out, "");
}

}  // namespace
