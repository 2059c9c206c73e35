// The door's spy socket, driven from the test's own viewers on the same
// thread: what each is told, what reaches the keyboard, and that no viewer
// can make the door wait.
#include "host/spy/spy_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace {

using namespace host;

constexpr std::time_t now = 1'800'000'000;

// One viewer, as the tool connects: a SOCK_SEQPACKET socket to the door.
class TestViewer {
public:
    explicit TestViewer(const std::string& path) {
        fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        connected = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~TestViewer() { close(fd); }

    void send_bytes(const std::vector<std::uint8_t>& bytes) const {
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void attach() const { send_bytes({spy::attach_kind}); }
    void send_keys(const std::vector<PcKey>& keys) const {
        std::uint8_t message[1 + 2 * spy::max_keys];
        send(fd, message, spy::encode_keys(keys.data(), static_cast<int>(keys.size()), message), 0);
    }
    // The next message, if one is waiting: its bytes; empty when none is,
    // and {0} when the door closed the connection.
    std::vector<std::uint8_t> next() const {
        std::vector<std::uint8_t> message(spy::max_message);
        ssize_t n = recv(fd, message.data(), message.size(), MSG_DONTWAIT);
        if (n == 0)
            return {0};
        message.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return message;
    }
    bool closed() const { return next() == std::vector<std::uint8_t>{0}; }

    int fd = -1;
    bool connected = false;
};

class SpyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        facts.node = &node;
        facts.caller_name = caller;
        facts.program_name = program;
        facts.time_end = &time_end;
        facts.baud = &baud;
        ASSERT_TRUE(server.start(dir.path(), geteuid(), &facts, video, keyboard, error)) << error;
    }

    // A viewer that has read the door's facts and attached, with the
    // screen it was sent at once.
    std::unique_ptr<TestViewer> attached_viewer() {
        auto v = std::make_unique<TestViewer>(server.path());
        server.serve(ms, now);
        EXPECT_EQ(v->next()[0], spy::facts_kind);
        v->attach();
        server.serve(ms, now);
        EXPECT_EQ(v->next()[0], spy::screen_kind);
        return v;
    }

    std::vector<std::uint8_t> screen_now() const {
        std::vector<std::uint8_t> message(spy::max_message);
        message.resize(spy::encode_screen(video, message.data()));
        return message;
    }

    e2e::TempDir dir;
    std::uint8_t node = 3;
    char caller[60] = "Jane Doe";
    char program[25] = "TEST PROGRAM";
    std::time_t time_end = now + 3600;
    std::uint32_t baud = 38400;
    pc::SessionFacts facts;
    pc::Video video;
    pc::Keyboard keyboard;
    SpyServer server;
    std::string error;
    std::uint64_t ms = 1000;
};

TEST_F(SpyServerTest, ListensForItsUserAloneAndRemovesTheSocketAtTheEnd) {
    EXPECT_EQ(server.path(), dir.path() + "/node3-" + std::to_string(getpid()) + ".sock");
    struct stat st;
    ASSERT_EQ(lstat(server.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    server.finish({false, 0});
    EXPECT_NE(lstat(server.path().c_str(), &st), 0);
    EXPECT_FALSE(server.listening());
}

TEST_F(SpyServerTest, TellsEachViewerWhoTheDoorServesAsTheStatusLineCountsMinutes) {
    struct Case {
        std::time_t left;
        std::uint16_t rate;
        std::int32_t minutes;
    } cases[] = {
        {3600, 38400, 60}, {119, 2400, 1}, {59, 2400, 0}, {-61, 0, -1}, {-59, 0, 0},
    };
    for (const Case& c : cases) {
        time_end = now + c.left;
        baud = c.rate;
        TestViewer viewer(server.path());
        server.serve(ms, now);
        std::vector<std::uint8_t> message = viewer.next();
        spy::Facts told;
        ASSERT_TRUE(spy::decode_facts(message.data(), message.size(), told)) << c.left;
        EXPECT_EQ(told.node, 3);
        EXPECT_EQ(told.pid, getpid());
        EXPECT_STREQ(told.caller_name, "Jane Doe");
        EXPECT_STREQ(told.program_name, "TEST PROGRAM");
        EXPECT_EQ(told.minutes_left, c.minutes) << c.left;
        EXPECT_EQ(told.on_line, c.rate != 0);
    }
}

TEST_F(SpyServerTest, AnAttachedViewerGetsTheScreenWhenItChangesAndOnlyThen) {
    TestViewer lister(server.path());
    auto viewer = attached_viewer();
    EXPECT_EQ(lister.next()[0], spy::facts_kind);

    server.publish(ms);
    EXPECT_TRUE(viewer->next().empty()) << "an unchanged screen was sent again";

    video.put_cell(5, 7, 'A', 0x1E);
    server.publish(ms);
    EXPECT_EQ(viewer->next(), screen_now());
    video.set_cursor(10, 10);
    server.publish(ms);
    EXPECT_EQ(viewer->next(), screen_now());
    EXPECT_TRUE(lister.next().empty()) << "a viewer that did not attach got a screen";
}

// A door that only draws still takes a viewer who connects after its last
// wait, within two of the screen's paces.
TEST_F(SpyServerTest, ADoorThatOnlyDrawsStillTakesNewViewers) {
    pollfd fds[SpyServer::max_poll_fds];
    int n = server.poll_fds(fds);
    server.after_wait(fds, n, ms, now);  // the last wait: nobody yet
    TestViewer viewer(server.path());
    for (int pace = 0; pace < 2; ++pace) {
        ms += SpyServer::update_interval_ms;
        server.screen_touched(ms, now);
    }
    EXPECT_EQ(viewer.next()[0], spy::facts_kind);
}

TEST_F(SpyServerTest, ViewersKeysReachTheKeyboardInOrderAndNoneIsLost) {
    auto viewer = attached_viewer();
    std::vector<PcKey> keys;
    for (int i = 0; i < 20; ++i)
        keys.push_back({0x1E, static_cast<std::uint8_t>('a' + i)});
    keys.insert(keys.begin() + 3, PcKey{0, 0});  // never a key: left out
    viewer->send_keys(keys);
    viewer->send_keys({{0x83, 0}});              // Alt-=
    std::string got;
    for (int round = 0; round < 5; ++round) {
        server.poll_keys();
        while (keyboard.has_key())
            got += static_cast<char>(keyboard.pop() & 0xFF);
    }
    EXPECT_EQ(got, std::string("abcdefghijklmnopqrst") + '\0');
}

TEST_F(SpyServerTest, AViewerSendingAnythingButKeysIsDropped) {
    std::vector<std::vector<std::uint8_t>> wrong = {
        {spy::attach_kind},           // attaching twice
        {spy::keys_kind, 0x1E},       // half a key
        {'?', 1, 2},                  // no such kind
    };
    for (const auto& message : wrong) {
        auto viewer = attached_viewer();
        viewer->send_bytes(message);
        server.poll_keys();
        EXPECT_TRUE(viewer->closed()) << message.size();
        EXPECT_EQ(server.viewer_count(), 0);
        EXPECT_FALSE(keyboard.has_key());
    }
    // Before attaching, anything but the request to attach ends it too.
    TestViewer viewer(server.path());
    server.serve(ms, now);
    viewer.send_keys({{0x1E, 'a'}});
    server.serve(ms, now);
    EXPECT_EQ(viewer.next()[0], spy::facts_kind);
    EXPECT_TRUE(viewer.closed());
    EXPECT_FALSE(keyboard.has_key());
}

// While keys wait for room in the keyboard, the viewer's socket is not
// watched for more, or a waiting door would wake again and again.
TEST_F(SpyServerTest, KeysWaitingForRoomKeepTheViewerOutOfTheWait) {
    auto viewer = attached_viewer();
    std::vector<PcKey> keys(20, PcKey{0x1E, 'a'});
    viewer->send_keys(keys);
    server.poll_keys();
    pollfd fds[SpyServer::max_poll_fds];
    int n = server.poll_fds(fds);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(fds[1].events & POLLIN, 0);
    keyboard.clear();
    server.poll_keys();
    server.poll_fds(fds);
    EXPECT_NE(fds[1].events & POLLIN, 0);
}

// The door never waits: a viewer that stops reading is sent nothing more
// once its socket is full, and is dropped when it has taken nothing for the
// stall limit.
TEST_F(SpyServerTest, AViewerThatStopsReadingIsDroppedAndNeverWaitedFor) {
    auto viewer = attached_viewer();
    std::uint64_t stalled_at = 0;
    for (int i = 0; i < 500 && stalled_at == 0; ++i) {
        video.put_cell(0, 0, static_cast<std::uint8_t>(i), 7);
        server.publish(++ms);
        pollfd fds[SpyServer::max_poll_fds];
        server.poll_fds(fds);
        if (fds[1].events & POLLOUT)
            stalled_at = ms;
    }
    ASSERT_NE(stalled_at, 0u) << "the viewer's socket never filled";
    server.publish(stalled_at + SpyServer::stall_limit_ms - 1);
    EXPECT_EQ(server.viewer_count(), 1);
    server.publish(stalled_at + SpyServer::stall_limit_ms);
    EXPECT_EQ(server.viewer_count(), 0);
}

// A viewer that was only slow gets the newest screen, not the ones between.
TEST_F(SpyServerTest, AViewerThatCatchesUpGetsTheNewestScreen) {
    auto viewer = attached_viewer();
    bool behind = false;
    for (int i = 0; i < 500 && !behind; ++i) {
        video.put_cell(0, 0, static_cast<std::uint8_t>(i), 7);
        server.publish(++ms);
        pollfd fds[SpyServer::max_poll_fds];
        server.poll_fds(fds);
        behind = fds[1].events & POLLOUT;
    }
    ASSERT_TRUE(behind);
    video.put_cell(1, 1, 'Z', 0x4F);
    std::vector<std::uint8_t> last;
    for (auto m = viewer->next(); !m.empty(); m = viewer->next())
        last = m;
    EXPECT_NE(last, screen_now());
    server.publish(++ms);
    EXPECT_EQ(viewer->next(), screen_now());
    EXPECT_TRUE(viewer->next().empty());
    EXPECT_EQ(server.viewer_count(), 1);
}

TEST_F(SpyServerTest, ViewersBeyondTheMostAreTurnedAway) {
    std::vector<std::unique_ptr<TestViewer>> viewers;
    for (int i = 0; i <= SpyServer::max_viewers; ++i)
        viewers.push_back(std::make_unique<TestViewer>(server.path()));
    server.serve(ms, now);
    EXPECT_EQ(server.viewer_count(), SpyServer::max_viewers);
    std::vector<std::uint8_t> last = viewers.back()->next();
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last[0], spy::refused_kind);
    EXPECT_TRUE(viewers.back()->closed());
}

TEST_F(SpyServerTest, AtTheEndAttachedViewersGetTheLastScreenAndHowItEnded) {
    auto viewer = attached_viewer();
    TestViewer lister(server.path());
    server.serve(ms, now);
    lister.next();
    video.put_cell(24, 0, 'L', 7);
    server.finish({false, 105});
    EXPECT_EQ(viewer->next(), screen_now());
    std::vector<std::uint8_t> message = viewer->next();
    spy::End end;
    ASSERT_TRUE(spy::decode_end(message.data(), message.size(), end));
    EXPECT_FALSE(end.by_signal);
    EXPECT_EQ(end.number, 105);
    EXPECT_TRUE(viewer->closed());
    EXPECT_TRUE(lister.closed());
    EXPECT_NE(access(server.path().c_str(), F_OK), 0);
}

TEST_F(SpyServerTest, KilledBySignalTheDoorStillTellsItsViewersAndRemovesTheSocket) {
    auto viewer = attached_viewer();
    SpyServer::emergency_end(15);
    std::vector<std::uint8_t> message = viewer->next();
    spy::End end;
    ASSERT_TRUE(spy::decode_end(message.data(), message.size(), end));
    EXPECT_TRUE(end.by_signal);
    EXPECT_EQ(end.number, 15);
    EXPECT_NE(access(server.path().c_str(), F_OK), 0);
}

// The folder and the socket's mode keep other users out; behind them the
// door asks the kernel who connected. Opened up here so that another user
// can reach the socket at all, which needs root to become that user.
TEST_F(SpyServerTest, AViewerOfAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user (UserMayWatch covers the rule)";
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(server.path().c_str(), 0666), 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        TestViewer viewer(server.path());
        if (!viewer.connected)
            _exit(4);
        pollfd p = {viewer.fd, POLLIN, 0};
        poll(&p, 1, 10000);
        std::vector<std::uint8_t> message = viewer.next();
        poll(&p, 1, 10000);  // then the door hangs up
        _exit(!message.empty() && message[0] == spy::refused_kind && viewer.closed() ? 0 : 5);
    }
    int status = 0;
    pid_t reaped = 0;
    for (int i = 0; i < 1000 && (reaped = waitpid(child, &status, WNOHANG)) == 0; ++i) {
        pollfd fds[SpyServer::max_poll_fds];
        int n = server.poll_fds(fds);
        poll(fds, static_cast<nfds_t>(n), 10);
        server.after_wait(fds, n, ms, now);
        EXPECT_EQ(server.viewer_count(), 0);
    }
    if (reaped == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the other user's viewer was never answered";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
