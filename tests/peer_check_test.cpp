// Who may watch a door, and the kernel's word on who is at a socket's end.
#include "host/spy/peer_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(UserMayWatch, TheDoorsOwnUserAndRootOnly) {
    struct Case {
        uid_t peer, owner;
        bool allowed;
    } cases[] = {
        {1000, 1000, true}, {0, 1000, true}, {1001, 1000, false},
        {0, 0, true},       {1000, 0, false}, {65534, 1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::user_may_watch(c.peer, c.owner), c.allowed) << c.peer << " " << c.owner;
}

TEST(PeerUser, IsTheUserOfTheProcessAtTheOtherEnd) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    uid_t user = 12345;
    EXPECT_TRUE(host::peer_user(pair[0], user));
    EXPECT_EQ(user, geteuid());
    close(pair[0]);
    close(pair[1]);
    // A pipe is no socket: the kernel can not say.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    EXPECT_FALSE(host::peer_user(pipe_fds[0], user));
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

}  // namespace
