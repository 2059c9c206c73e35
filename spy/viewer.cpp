// The attached viewer's loop.
#include "spy/viewer.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "host/spy/spy_protocol.h"
#include "host/sysop/sysop_console.h"
#include "pc/keyboard.h"
#include "pc/video.h"
#include "spy/door_link.h"
#include "spy/exit_meaning.h"

namespace spy_tool {

namespace {

std::uint64_t monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// The viewer's state: the door's screen as last received, and the keys
// typed here on their way to the door.
class Viewer {
public:
    explicit Viewer(int fd) : fd_(fd) {}

    bool open(const ViewTerminal& terminal, std::string& error);
    ViewResult run();

private:
    bool take_messages(ViewResult& result);
    bool take_message(bool& going, ViewResult& result);
    bool send_keys(ViewResult& result);

    int fd_;
    pc::Video video_;
    pc::Keyboard keyboard_;
    host::SysopConsole console_;
    bool screen_seen_ = false;
};

bool Viewer::open(const ViewTerminal& terminal, std::string& error) {
    host::SysopConsoleConfig config;  // no screen dump
    config.terminal_fd = terminal.screen_fd;
    config.keyboard_fd = terminal.keys_fd;
    config.term = terminal.term;
    console_.start(config, video_, keyboard_);
    if (!console_.has_terminal()) {
        error = "attaching needs a terminal on standard input and output";
        return false;
    }
    return true;
}

// Every message the door has sent, the screen drawn once for all of them;
// false when the view is over.
bool Viewer::take_messages(ViewResult& result) {
    bool drawn = false, going = true;
    while (going && take_message(going, result))
        drawn = true;
    if (drawn && screen_seen_)
        console_.going_idle(monotonic_ms());
    return going;
}

// One message from the door, if one waits (false when none did); `going`
// is cleared when the view is over.
bool Viewer::take_message(bool& going, ViewResult& result) {
    static std::uint8_t message[host::spy::max_message];
    long n = read_message(fd_, message, sizeof message, 0);
    if (n < 0)
        return false;
    going = false;
    if (n == 0) {
        result = {ViewEnd::lost, "the door closed the connection without saying how it ended"};
        return true;
    }
    auto size = static_cast<std::size_t>(n);
    host::spy::End end;
    if (host::spy::decode_end(message, size, end)) {
        result = {ViewEnd::door_ended, "the door " + how_it_ended(end)};
    } else if (message[0] == host::spy::refused_kind) {
        result = {ViewEnd::lost, "the door refused: " + refusal_text(message, size)};
    } else {
        // A screen, or something not meant for an attached viewer.
        if (host::spy::decode_screen(message, size, video_))
            screen_seen_ = true;
        going = true;
    }
    return true;
}

// Sends what was typed; the detach key ends the view. Keys beyond one
// message wait in the keyboard (and the terminal) for the next pass.
bool Viewer::send_keys(ViewResult& result) {
    host::PcKey keys[host::spy::max_keys];
    int count = 0;
    while (keyboard_.has_key() && count < host::spy::max_keys) {
        std::uint16_t key = keyboard_.peek();
        if ((key & 0xFF) == detach_char) {
            keyboard_.pop();
            result = {ViewEnd::detached, "detached; the door goes on"};
            return false;
        }
        keys[count++] = {static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key & 0xFF)};
        keyboard_.pop();
    }
    if (count == 0)
        return true;
    std::uint8_t message[1 + 2 * host::spy::max_keys];
    std::size_t n = host::spy::encode_keys(keys, count, message);
    ssize_t sent;
    do
        sent = ::send(fd_, message, n, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        result = {ViewEnd::lost, "the door closed the connection without saying how it ended"};
        return false;
    }
    return true;
}

ViewResult Viewer::run() {
    ViewResult result;
    std::uint8_t attach = host::spy::attach_kind;
    if (::send(fd_, &attach, 1, MSG_NOSIGNAL) != 1)
        return {ViewEnd::lost, "the door closed the connection"};
    for (;;) {
        std::uint64_t now = monotonic_ms();
        pollfd fds[2] = {{fd_, POLLIN, 0}, {console_.key_fd(), POLLIN, 0}};
        int wait = console_.wait_limit_ms(now);
        if (::poll(fds, 2, wait) < 0 && errno != EINTR)
            return {ViewEnd::lost, "waiting failed"};
        if (fds[0].revents && !take_messages(result))
            return result;
        console_.poll_keys(monotonic_ms());
        if (!send_keys(result))
            return result;
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            return {ViewEnd::detached, "the terminal went away; the door goes on"};
    }
}

}  // namespace

ViewResult view_door(int fd, const ViewTerminal& terminal) {
    Viewer viewer(fd);
    std::string error;
    if (!viewer.open(terminal, error))
        return {ViewEnd::lost, error};
    return viewer.run();  // the console gives the terminal back as it goes
}

void view_emergency_restore() { host::SysopConsole::emergency_restore(); }

}  // namespace spy_tool
