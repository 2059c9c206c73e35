// The attached viewer, on a pseudo-terminal, with the test as the door at
// the other end of its socket: what it draws, what it sends, how it ends,
// and the terminal given back each way.
#include "spy/viewer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "host/spy/spy_protocol.h"
#include "pseudo_terminal.h"

namespace {

using namespace host;
using spy_tool::ViewEnd;
using spy_tool::ViewResult;

constexpr int wait_ms = 20000;  // generous: a loaded machine still meets it

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        modes_before = pty.modes();
        spy_tool::ViewTerminal terminal;
        terminal.screen_fd = pty.terminal();
        terminal.keys_fd = pty.terminal();
        terminal.term = "xterm-256color";
        view = std::async(std::launch::async,
                          [this, terminal] { return spy_tool::view_door(pair[1], terminal); });
        std::vector<std::uint8_t> attach = next_from_viewer();
        ASSERT_EQ(attach, std::vector<std::uint8_t>{spy::attach_kind});
    }
    void TearDown() override {
        close(pair[0]);  // a view still running ends as the door goes
        if (view.valid())
            view.wait();
        close(pair[1]);
    }

    void send_to_viewer(const std::uint8_t* message, std::size_t n) {
        ASSERT_EQ(send(pair[0], message, n, 0), static_cast<ssize_t>(n));
    }
    void send_screen(const pc::Video& video) {
        std::vector<std::uint8_t> message(spy::max_message);
        send_to_viewer(message.data(), spy::encode_screen(video, message.data()));
    }
    void send_end(spy::End end) {
        std::uint8_t message[spy::end_size];
        send_to_viewer(message, spy::encode_end(end, message));
    }
    // The next message the viewer sends the door; empty when none comes.
    std::vector<std::uint8_t> next_from_viewer(int timeout_ms = wait_ms) {
        pollfd p = {pair[0], POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            return {};
        std::vector<std::uint8_t> message(256);
        ssize_t n = recv(pair[0], message.data(), message.size(), MSG_DONTWAIT);
        message.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return message;
    }
    // Waits until the terminal has been sent `text`.
    bool terminal_shows(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            drawn += pty.take_output();
            if (drawn.find(text) != std::string::npos)
                return true;
            poll(nullptr, 0, 20);
        }
        return false;
    }
    // How the view ended; one still running is failed and then ended by
    // the door going away, so a fault never hangs the suite.
    ViewResult result() {
        if (view.wait_for(std::chrono::milliseconds(wait_ms)) != std::future_status::ready) {
            ADD_FAILURE() << "the view did not end";
            shutdown(pair[0], SHUT_RDWR);
        }
        return view.get();
    }
    void expect_terminal_given_back() {
        termios now = pty.modes();
        EXPECT_EQ(now.c_lflag, modes_before.c_lflag);
        EXPECT_EQ(now.c_iflag, modes_before.c_iflag);
    }

    testpty::PseudoTerminal pty{25, 80};
    termios modes_before = {};
    int pair[2] = {-1, -1};
    std::future<ViewResult> view;
    std::string drawn;
};

TEST_F(ViewerTest, DrawsTheDoorsScreenSendsTypedKeysAndReportsTheEnd) {
    pc::Video door;
    const char* text = "Caf\x82 on the spy";
    for (int i = 0; text[i]; ++i)
        door.put_cell(3, i, static_cast<std::uint8_t>(text[i]), 0x1E);
    send_screen(door);
    EXPECT_TRUE(terminal_shows("Café on the spy")) << drawn;

    pty.type("ab\r");
    std::vector<PcKey> keys;
    while (keys.size() < 3) {
        std::vector<std::uint8_t> message = next_from_viewer();
        PcKey got[spy::max_keys];
        int n = spy::decode_keys(message.data(), message.size(), got);
        ASSERT_GT(n, 0) << "no keys came";
        keys.insert(keys.end(), got, got + n);
    }
    EXPECT_EQ(keys, (std::vector<PcKey>{{0x1E, 'a'}, {0x30, 'b'}, {0x1C, '\r'}}));

    send_end({false, 103});
    ViewResult r = result();
    EXPECT_EQ(r.how, ViewEnd::door_ended);
    EXPECT_EQ(r.message, "the door ended with 103: the caller's time ran out");
    expect_terminal_given_back();
}

TEST_F(ViewerTest, CtrlBracketDetachesWithoutReachingTheDoor) {
    pty.type("\x1d");
    ViewResult r = result();
    EXPECT_EQ(r.how, ViewEnd::detached);
    EXPECT_TRUE(next_from_viewer(0).empty()) << "the detach key was sent to the door";
    expect_terminal_given_back();
}

// Messages that are not for an attached viewer, or do not fit their
// layout, are passed over; the view goes on to the end.
TEST_F(ViewerTest, PassesOverWhatItCanNotUse) {
    std::uint8_t facts[spy::facts_size];
    send_to_viewer(facts, spy::encode_facts({}, facts));
    std::uint8_t bad_screen[] = {spy::screen_kind, 80, 25, 0, 0, 'x', 7};
    send_to_viewer(bad_screen, sizeof bad_screen);
    std::uint8_t keys[] = {spy::keys_kind, 0x1E, 'a'};
    send_to_viewer(keys, sizeof keys);
    send_end({true, 15});
    ViewResult r = result();
    EXPECT_EQ(r.how, ViewEnd::door_ended);
    EXPECT_EQ(r.message, "the door was killed by signal 15 (Terminated)");
}

TEST_F(ViewerTest, ADoorThatGoesAwayWithoutAWordIsReportedLost) {
    close(pair[0]);
    ViewResult r = result();
    EXPECT_EQ(r.how, ViewEnd::lost);
    EXPECT_NE(r.message.find("without saying how"), std::string::npos) << r.message;
    expect_terminal_given_back();
    pair[0] = socket(AF_UNIX, SOCK_SEQPACKET, 0);  // for TearDown to close
}

}  // namespace
