// tools/door_ended, which `make run` uses to say how the door ended: the
// door's own codes are an answer, anything else a failure.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Said {
    std::string text;
    int status;
};

Said door_ended(const std::string& code) {
    std::string command = TANDREL_SOURCE_DIR "/tools/door_ended " + code;
    Said said{"", -1};
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return said;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p))
        said.text += buf;
    int status = pclose(p);
    said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return said;
}

TEST(DoorEnded, NamesEachCodeAndFailsOnlyForWhatNoDoorEndsWith) {
    const struct {
        const char* code;
        const char* text;
        int status;
    } cases[] = {
        {"0", "the door ended with 0: a normal end\n", 0},
        {"100", "the door ended with 100: Alt-X\n", 0},
        {"101", "the door ended with 101: no drop file could be opened\n", 0},
        {"102", "the door ended with 102: nobody typed within the inactivity limit\n", 0},
        {"103", "the door ended with 103: the caller's time ran out\n", 0},
        {"104", "the door ended with 104: the port has no line\n", 0},
        {"105", "the door ended with 105: carrier lost, or the sysop hung up (Alt-H)\n", 0},
        {"1", "the door ended with 1: the door program broke the kit's contract\n", 0},
        {"134", "the door was killed by signal 6\n", 134},
        {"7", "the door ended with 7, which is not a door's exit code\n", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Said said = door_ended(c.code);
        EXPECT_EQ(said.text, c.text);
        EXPECT_EQ(said.status, c.status);
    }
}

}  // namespace
