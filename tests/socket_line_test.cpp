// Connecting back to a BBS that listens on a TCP port or a Unix socket.
#include "host/line/socket_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "tests/line_helpers.h"

namespace {

using namespace linetest;

class SocketLineTest : public ::testing::Test {
protected:
    ~SocketLineTest() override {
        m.fossil.attach(0, nullptr);
        if (listener >= 0)
            ::close(listener);
        if (peer >= 0)
            ::close(peer);
        if (!dir.empty()) {
            ::unlink((dir + "/bbs.sock").c_str());
            ::rmdir(dir.c_str());
        }
    }
    std::string listen_tcp() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 1);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        return std::to_string(ntohs(a.sin_port));
    }
    std::string listen_unix() {
        char tmpl[] = "/tmp/tandrel-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string path = dir + "/bbs.sock";
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 1);
        return path;
    }
    // The door connects when its port is initialised; the BBS accepts.
    void connect_and_talk(host::SocketLine& line) {
        m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
        ASSERT_EQ(fossil(0x04).ax, 0x1954);
        peer = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        send("Welcome\r\n");
        EXPECT_EQ(read_fd(peer, 9), "Welcome\r\n");
        write_fd(peer, "y\r");
        EXPECT_EQ(receive(2), "y\r");
        ::close(peer);
        peer = -1;
        EXPECT_EQ(receive(1), "");
        EXPECT_FALSE(carrier());
    }

    QuickHost h;
    pc::Machine m{h};
    int listener = -1, peer = -1;
    std::string dir;
};

TEST_F(SocketLineTest, ConnectsBackOverTcp) {
    std::string port = listen_tcp();
    host::SocketLine line("test", "127.0.0.1", port.c_str());
    connect_and_talk(line);
}

TEST_F(SocketLineTest, ConnectsBackOverAUnixSocket) {
    std::string path = listen_unix();
    host::SocketLine line("test", path.c_str(), nullptr);
    connect_and_talk(line);
}

TEST_F(SocketLineTest, NobodyListeningMeansNoDriverAndAReason) {
    std::string port = listen_tcp();
    ::close(listener);
    listener = -1;
    host::SocketLine line("TANDREL_COM1=tcp:127.0.0.1", "127.0.0.1", port.c_str());
    m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
    testing::internal::CaptureStderr();
    EXPECT_NE(fossil(0x04).ax, 0x1954);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TANDREL_COM1=tcp:127.0.0.1: "),
              std::string::npos);
}

// A name lookup that does not answer until the test lets it (or half a
// minute has passed): a resolver that is slow or gone.
struct SlowLookup {
    static int lookup(const char*, const char*, const addrinfo*, addrinfo** found) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait_for(lock, std::chrono::seconds(30), [] { return let_go; });
        *found = nullptr;
        return EAI_AGAIN;
    }
    SlowLookup() { host::SocketLine::name_lookup = lookup; }
    ~SlowLookup() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            let_go = true;
        }
        released.notify_all();
        host::SocketLine::name_lookup = ::getaddrinfo;
    }
    static inline std::mutex mutex;
    static inline std::condition_variable released;
    static inline bool let_go = false;
};

// The 5 seconds a BBS has to answer count from before the name lookup.
TEST_F(SocketLineTest, TheConnectLimitCoversTheNameLookup) {
    SlowLookup slow;
    host::SocketLine line("TANDREL_COM1=tcp:bbs.example.org:2323", "bbs.example.org", "2323");
    m.fossil.attach(0, &line, pc::Fossil::Transmit::thread);
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_NE(fossil(0x04).ax, 0x1954);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LE(waited, std::chrono::seconds(20));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no answer within 5 seconds"),
              std::string::npos);
}

}  // namespace
