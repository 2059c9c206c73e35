// The private tmux pane.
#include "tests/tmux_pane.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

int ms_until(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 4096> buf;
        std::size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool TmuxPane::available() { return run("command -v tmux").find("tmux") != std::string::npos; }

TmuxPane::TmuxPane() {
    char tmpl[] = "/tmp/tandrel-tmux-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return;
    dir_ = tmpl;
    // The server reads this instead of the user's own configuration.
    std::ofstream(dir_ + "/tmux.conf") << "set -g status off\n";
    // Held open for reading and writing, so opening it for the copy never
    // blocks and reading it never sees an end.
    std::string fifo = dir_ + "/output";
    if (mkfifo(fifo.c_str(), 0600) == 0)
        output_fd_ = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

TmuxPane::~TmuxPane() {
    run(tmux("kill-server") + " 2>/dev/null");
    if (output_fd_ >= 0)
        close(output_fd_);
    std::error_code ec;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ec);
}

std::string TmuxPane::command(const std::string& args) const {
    return "tmux -S " + shell_quote(dir_ + "/socket") + " -f " + shell_quote(dir_ + "/tmux.conf") +
           " " + args;
}

std::string TmuxPane::tmux(const std::string& args) const { return run(command(args)); }

// The command signals the channel "ended" on the pane's own server (tmux
// tells it where in $TMUX), then idles so that the pane can still be read.
void TmuxPane::start(const std::string& command, int cols, int rows) {
    std::string pane = "sh -c " + shell_quote(command) + "; tmux wait-for -S ended; exec sleep 3600";
    tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " -s pane " + shell_quote(pane) + " \\; pipe-pane -O -t pane " +
         shell_quote("exec cat > " + shell_quote(dir_ + "/output")));
}

std::string TmuxPane::screen(bool colours) const {
    return tmux(std::string("capture-pane -p") + (colours ? " -e" : "") + " -t pane");
}

void TmuxPane::keys(const std::string& keys) const { tmux("send-keys -t pane " + keys); }

void TmuxPane::drain_output() const {
    char buf[4096];
    while (read(output_fd_, buf, sizeof buf) > 0) {
    }
}

// tmux takes output into the pane's screen before it copies it to the
// pipe, so whatever was drained has reached the screen that is read next:
// no change can slip between a look at the screen and the wait.
bool TmuxPane::wait_for(const std::string& text, int timeout_ms) const {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        drain_output();
        if (screen().find(text) != std::string::npos)
            return true;
        int left = ms_until(deadline);
        if (left == 0)
            return false;
        pollfd p = {output_fd_, POLLIN, 0};
        poll(&p, 1, left);
    }
}

bool TmuxPane::wait_ended(int timeout_ms) const {
    std::string seconds = std::to_string((timeout_ms + 999) / 1000);
    return run("timeout " + seconds + " " + command("wait-for ended") + " && echo ended")
               .find("ended") != std::string::npos;
}

}  // namespace e2e
