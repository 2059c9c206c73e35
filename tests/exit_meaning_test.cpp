// What a viewer says about a door's end.
#include "spy/exit_meaning.h"

#include <gtest/gtest.h>

namespace {

TEST(HowItEnded, NamesTheCodeAndItsMeaning) {
    struct Case {
        host::spy::End end;
        const char* said;
    } cases[] = {
        {{false, 0}, "ended with 0: the door ended normally"},
        {{false, 100}, "ended with 100: the sysop ended the door"},
        {{false, 102}, "ended with 102: nobody typed within the inactivity limit"},
        {{false, 103}, "ended with 103: the caller's time ran out"},
        {{false, 105}, "ended with 105: carrier lost, or the sysop hung up"},
        {{false, 7}, "ended with 7"},
        {{true, 15}, "was killed by signal 15 (Terminated)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spy_tool::how_it_ended(c.end), c.said);
}

}  // namespace
