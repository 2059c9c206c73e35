// Listing the running doors: every live door with its facts, dead doors'
// sockets cleared away, and names that can not act on the terminal.
#include "spy/door_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "host/spy/spy_server.h"
#include "tests/door_process.h"

namespace {

using spy_tool::DoorEntry;

// A door's spy socket served from a thread of its own, as a door serves
// it from its idle wait.
class ServedDoor {
public:
    ServedDoor(const std::string& folder, std::uint8_t node, const char* caller)
        : node_(node) {
        std::snprintf(caller_, sizeof caller_, "%s", caller);
        facts_.node = &node_;
        facts_.caller_name = caller_;
        facts_.program_name = program_;
        facts_.time_end = &end_;
        facts_.baud = &baud_;
        std::string error;
        started = server_.start(folder, geteuid(), &facts_, video_, keyboard_, error);
        if (started)
            thread_ = std::thread([this] { serve(); });
    }
    ~ServedDoor() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        server_.finish({false, 0});
    }
    bool started = false;

private:
    void serve() {
        while (!stop_) {
            pollfd fds[host::SpyServer::max_poll_fds];
            int n = server_.poll_fds(fds);
            poll(fds, static_cast<nfds_t>(n), 20);
            server_.after_wait(fds, n, 0, time(nullptr));
        }
    }

    std::uint8_t node_;
    char caller_[60] = "";
    char program_[25] = "TEST PROGRAM";
    std::time_t end_ = time(nullptr) + 30 * 60 + 30;
    std::uint32_t baud_ = 0;
    pc::SessionFacts facts_;
    pc::Video video_;
    pc::Keyboard keyboard_;
    host::SpyServer server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A socket file with nothing listening on it.
void bind_dead_socket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    close(fd);
}

pid_t dead_process() {
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(ListDoors, ShowsLiveDoorsByNodeAndClearsAwayDeadOnes) {
    e2e::TempDir dir;
    ServedDoor second(dir.path(), 2, "Second Caller");
    ServedDoor first(dir.path(), 1, "First Caller");
    ASSERT_TRUE(first.started && second.started);
    std::string dead = dir.file("node5-" + std::to_string(dead_process()) + ".sock");
    bind_dead_socket(dead);
    // Bound but not yet listening, by a process that lives: a door starting.
    std::string starting = dir.file("node6-" + std::to_string(getpid()) + ".sock");
    bind_dead_socket(starting);
    dir.write("node7-1.sock", "");  // a file, not a socket
    dir.write("notes.txt", "");

    std::vector<DoorEntry> doors;
    std::string error;
    ASSERT_TRUE(spy_tool::list_doors(dir.path(), doors, error)) << error;
    ASSERT_EQ(doors.size(), 3u);
    EXPECT_EQ(doors[0].node, 1);
    EXPECT_TRUE(doors[0].answered);
    EXPECT_STREQ(doors[0].facts.caller_name, "First Caller");
    EXPECT_EQ(doors[0].facts.minutes_left, 30);
    EXPECT_EQ(doors[1].node, 2);
    EXPECT_STREQ(doors[1].facts.caller_name, "Second Caller");
    EXPECT_EQ(doors[2].node, 6);
    EXPECT_FALSE(doors[2].answered);
    EXPECT_NE(access(dead.c_str(), F_OK), 0) << "a dead door's socket was left";
    EXPECT_EQ(access(starting.c_str(), F_OK), 0) << "a starting door's socket was removed";
}

TEST(ListDoors, AFolderNotMadeYetMeansNoDoors) {
    e2e::TempDir dir;
    std::vector<DoorEntry> doors(1);
    std::string error;
    EXPECT_TRUE(spy_tool::list_doors(dir.file("missing"), doors, error));
    EXPECT_TRUE(doors.empty());
}

TEST(DoorTable, ShowsNamesAsThePcDoesSoNoByteReachesTheTerminalAsControl) {
    DoorEntry door;
    door.node = 12;
    door.pid = 4242;
    door.answered = true;
    std::snprintf(door.facts.caller_name, sizeof door.facts.caller_name, "Ren\x82 \x1b[2J\x07");
    std::snprintf(door.facts.program_name, sizeof door.facts.program_name, "TEST PROGRAM");
    door.facts.minutes_left = -1;
    door.facts.on_line = true;
    DoorEntry silent;
    silent.node = 3;
    silent.pid = 99;
    std::string table = spy_tool::door_table({door, silent});
    for (char c : table)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
    EXPECT_NE(table.find("  12     4242  René ←[2J•"), std::string::npos) << table;
    EXPECT_NE(table.find("TEST PROGRAM"), std::string::npos);
    EXPECT_NE(table.find("-1  on line\n"), std::string::npos) << table;
    EXPECT_NE(table.find("   3       99  (not answering)\n"), std::string::npos) << table;
}

}  // namespace
