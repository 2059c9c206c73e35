// The rule of the idle call: sleep while the door only waits, yield while
// it works.
#include "pc/idle_rule.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/case_name.h"

namespace {

struct IdleCase {
    const char* name;
    std::uint64_t gap_us;  // from the previous call's return to this call
    bool output;           // shown or sent something in between
    bool sleeps;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name << ": back after " << c.gap_us << " us" << (c.output ? " with output" : "")
        << (c.sleeps ? " sleeps" : " yields");
}

class IdleRuleTest : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleRuleTest, SleepsOnlyWhenTheDoorCameBackAtOnceWithNothingDone) {
    const IdleCase& c = GetParam();
    pc::IdleRule rule;
    rule.returned(50'000);
    EXPECT_EQ(rule.should_sleep(50'000 + c.gap_us, c.output), c.sleeps);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, IdleRuleTest,
    ::testing::Values(IdleCase{"BackAtOnce", 0, false, true},
                      IdleCase{"AfterAPassOfAKeyWait", 20, false, true},
                      IdleCase{"JustUnderAMillisecondOfWork", 999, false, true},
                      IdleCase{"AfterAMillisecondOfWork", 1000, false, false},
                      IdleCase{"AfterFiveMillisecondsOfWork", 5000, false, false},
                      IdleCase{"AfterOutput", 0, true, false}),
    testcase::name<IdleCase>);

TEST(IdleRuleFirstCall, YieldsForTheDoorComesFromItsStart) {
    pc::IdleRule rule;
    EXPECT_FALSE(rule.should_sleep(0, false));
    EXPECT_FALSE(rule.should_sleep(123'456, false));
}

// The gap counts from the latest return, so a long sleep is not work.
TEST(IdleRuleFirstCall, CountsFromTheLatestReturn) {
    pc::IdleRule rule;
    rule.returned(1'000);
    rule.returned(900'000);
    EXPECT_TRUE(rule.should_sleep(900'010, false));
}

}  // namespace
