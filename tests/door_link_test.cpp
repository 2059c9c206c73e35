// A viewer's connection to a door: made only to a door it may watch, and
// read one message at a time with a limit on the wait.
#include "spy/door_link.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/door_process.h"

namespace {

using spy_tool::connect_door;

// A socket bound at `path`, listening or not.
int bound_socket(const std::string& path, bool listening) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listening && listen(fd, 4) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(ConnectDoor, ReachesALiveDoorAndSaysWhenNothingListens) {
    e2e::TempDir dir;
    std::string error;
    bool refused = true;
    EXPECT_EQ(connect_door(dir.file("missing.sock"), error, &refused), -1);
    EXPECT_FALSE(refused) << "a missing socket is no dead door";

    int dead = bound_socket(dir.file("dead.sock"), false);
    ASSERT_GE(dead, 0);
    EXPECT_EQ(connect_door(dir.file("dead.sock"), error, &refused), -1);
    EXPECT_TRUE(refused);
    close(dead);

    int door = bound_socket(dir.file("door.sock"), true);
    ASSERT_GE(door, 0);
    int fd = connect_door(dir.file("door.sock"), error, &refused);
    EXPECT_GE(fd, 0) << error;
    EXPECT_FALSE(refused);
    close(fd);
    close(door);

    EXPECT_EQ(connect_door(dir.file(std::string(120, 'x')), error), -1);
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

// The viewer types the sysop's keys into the door, so it checks who runs
// the door too: another user's door is refused (root may watch any, so the
// viewer becomes another user here, which needs root).
TEST(ConnectDoor, RefusesADoorOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the viewer as another user (UserMayWatch covers the rule)";
    e2e::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
    int door = bound_socket(dir.file("door.sock"), true);
    ASSERT_GE(door, 0);
    ASSERT_EQ(chmod(dir.file("door.sock").c_str(), 0666), 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        std::string error;
        int fd = connect_door(dir.file("door.sock"), error);
        _exit(fd < 0 && error.find("another user") != std::string::npos ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(door);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ReadMessage, GivesOneMessageAtATimeThenTheEnd) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    std::uint8_t buf[16];
    EXPECT_EQ(spy_tool::read_message(pair[1], buf, sizeof buf, 0), -1);  // nothing yet
    ASSERT_EQ(send(pair[0], "abc", 3, 0), 3);
    ASSERT_EQ(send(pair[0], "de", 2, 0), 2);
    EXPECT_EQ(spy_tool::read_message(pair[1], buf, sizeof buf, 1000), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    EXPECT_EQ(spy_tool::read_message(pair[1], buf, sizeof buf, 1000), 2);
    close(pair[0]);
    EXPECT_EQ(spy_tool::read_message(pair[1], buf, sizeof buf, 1000), 0);
    close(pair[1]);
}

TEST(RefusalText, ShowsOnlyPlainCharacters) {
    const std::uint8_t message[] = {'R', 'n', 'o', '\x1b', '[', '2', 'J', 0x82};
    EXPECT_EQ(spy_tool::refusal_text(message, sizeof message), "no?[2J?");
}

}  // namespace
