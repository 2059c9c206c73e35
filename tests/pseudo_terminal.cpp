// The test pseudo-terminal and its reader thread.
#include "pseudo_terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testpty {

namespace {
constexpr char mark[] = "\x01<end of output>\x01";
}

PseudoTerminal::PseudoTerminal(int rows, int cols) {
    winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0 || pipe(stop_) != 0)
        throw std::runtime_error("openpty");
    reader_ = std::thread([this] { read_loop(); });
}

PseudoTerminal::~PseudoTerminal() {
    (void)!::write(stop_[1], "x", 1);
    reader_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
    ::close(slave_);
    ::close(master_);
}

void PseudoTerminal::read_loop() {
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(n));
        changed_.notify_all();
    }
}

std::string PseudoTerminal::take_output() {
    (void)!::write(slave_, mark, sizeof mark - 1);
    std::unique_lock<std::mutex> lock(mutex_);
    bool seen = changed_.wait_for(lock, std::chrono::seconds(10), [this] {
        return received_.find(mark) != std::string::npos;
    });
    if (!seen)
        throw std::runtime_error("the terminal's output did not arrive");
    // What came after the mark (from another thread's writes) is kept for
    // the next call.
    std::size_t at = received_.find(mark);
    std::string out = received_.substr(0, at);
    received_.erase(0, at + sizeof mark - 1);
    return out;
}

void PseudoTerminal::type(const std::string& bytes) {
    (void)!::write(master_, bytes.data(), bytes.size());
    int waiting = 0;
    for (int tries = 0; tries < 1000 && waiting < static_cast<int>(bytes.size()); ++tries) {
        pollfd fd = {slave_, POLLIN, 0};
        poll(&fd, 1, 10);
        ioctl(slave_, FIONREAD, &waiting);
    }
}

void PseudoTerminal::type_now(const std::string& bytes) {
    (void)!::write(master_, bytes.data(), bytes.size());
}

void PseudoTerminal::resize(int rows, int cols) {
    winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
}

termios PseudoTerminal::modes() const {
    termios t = {};
    tcgetattr(slave_, &t);
    return t;
}

}  // namespace testpty
