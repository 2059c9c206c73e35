// The kit's way out: the C library's exit normally, the immediate exit while
// the shut-down runs.
#include <gtest/gtest.h>

#include "kit/door.h"
#include "tests/test_machine.h"

namespace {

// A test host that tells which of the two exits was taken.
struct ExitHost : testpc::TestHost {
    [[noreturn]] void exit(int code) override { throw Taken{code, false}; }
    [[noreturn]] void exit_now(int code) override { throw Taken{code, true}; }
    struct Taken {
        int code;
        bool now;
    };
};

ExitHost::Taken exit_taken(int code) {
    try {
        door_exit(code);
    } catch (const ExitHost::Taken& t) {
        return t;
    }
    return {-1, false};
}

TEST(ExitTest, OutsideTheShutDownTheLibraryExitIsTaken) {
    ExitHost host;
    pc::Machine machine{host};
    door_shutting_down = false;
    ExitHost::Taken t = exit_taken(EXIT_NO_DROP_FILE);
    EXPECT_EQ(t.code, 101);
    EXPECT_FALSE(t.now);
}

TEST(ExitTest, DuringTheShutDownTheImmediateExitIsTaken) {
    ExitHost host;
    pc::Machine machine{host};
    door_shutting_down = true;
    ExitHost::Taken t = exit_taken(EXIT_LOST_CARRIER);
    door_shutting_down = false;
    EXPECT_EQ(t.code, 105);
    EXPECT_TRUE(t.now);
}

}  // namespace
