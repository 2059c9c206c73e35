// The sysop's console: view, keyboard, headless log copy and screen dump.
#include "host/sysop/sysop_console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sysop/screen_text.h"

namespace host {
namespace {

// What a signal handler needs to give the terminal back, kept where it can
// reach it without locks or allocation.
struct Emergency {
    volatile sig_atomic_t armed = 0;
    int terminal_fd = -1;
    int key_fd = -1;
    termios modes = {};
    char reset[96] = {};
    bool reprint = false;
    volatile int width = 0;
    BrightAs bright = BrightAs::bold;
    const pc::Video* video = nullptr;
};

Emergency emergency;

bool same_terminal(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
           sa.st_rdev == sb.st_rdev;
}

// The file opened as fd (or, when it could not be opened, the one at path)
// is there and is something other than a regular file.
bool not_a_regular_file(const char* path, int fd) {
    struct stat st;
    int rc = fd >= 0 ? fstat(fd, &st) : stat(path, &st);
    return rc == 0 && !S_ISREG(st.st_mode);
}

void write_all(int fd, const char* text, std::size_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd, text, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        text += done;
        n -= static_cast<std::size_t>(done);
    }
}

}  // namespace

SysopConsoleConfig SysopConsole::config_from_environment(bool stdio_is_caller_line) {
    SysopConsoleConfig config;
    config.stdio_is_caller_line = stdio_is_caller_line;
    if (const char* dump = std::getenv("TANDREL_SCREEN_DUMP"))
        config.dump_path = dump;
    return config;
}

void SysopConsole::start(const SysopConsoleConfig& config, const pc::Video& video,
                         pc::Keyboard& keyboard) {
    video_ = &video;
    keyboard_ = &keyboard;
    dump_path_ = config.dump_path;
    log_fd_ = config.log_fd;
    started_ = true;
    if (config.stdio_is_caller_line || !isatty(config.terminal_fd))
        return;  // headless
    if (!open_keyboard(config))
        return;
    if (!view_.open(config.terminal_fd, config.term.empty() ? nullptr : config.term.c_str())) {
        const char* term = config.term.empty() ? std::getenv("TERM") : config.term.c_str();
        std::string why = "tandrel: no local screen: terminal type \"";
        why += term ? term : "";
        why += "\" is not known\n";
        write_log(why);
        if (own_key_fd_)
            ::close(key_fd_);
        key_fd_ = -1;
        return;
    }
    set_raw_mode();
    emergency.terminal_fd = config.terminal_fd;
    emergency.key_fd = key_fd_;
    emergency.modes = saved_modes_;
    std::snprintf(emergency.reset, sizeof emergency.reset, "%s", view_.reset_sequence());
    emergency.reprint = view_.uses_alternate_screen();
    emergency.width = view_.width();
    emergency.bright = view_.bright();
    emergency.video = &video;
    emergency.armed = 1;
    going_idle(0);
}

// Keys come from standard input when it is the same terminal as the
// screen, else from the terminal itself, opened afresh.
bool SysopConsole::open_keyboard(const SysopConsoleConfig& config) {
    if (same_terminal(config.keyboard_fd, config.terminal_fd)) {
        key_fd_ = config.keyboard_fd;
    } else {
        const char* name = ttyname(config.terminal_fd);
        key_fd_ = name ? ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC) : -1;
        own_key_fd_ = key_fd_ >= 0;
    }
    return key_fd_ >= 0 && tcgetattr(key_fd_, &saved_modes_) == 0;
}

// Every key reaches the door as it is typed: no line editing, no echo, no
// signals from Ctrl-C or Ctrl-Z, no flow control, CR kept as CR. Reads
// return at once, so polling never blocks. Output settings are the view's.
void SysopConsole::set_raw_mode() {
    termios raw;
    if (tcgetattr(key_fd_, &raw) != 0)
        return;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    raw_ = tcsetattr(key_fd_, TCSANOW, &raw) == 0;
}

int SysopConsole::wait_limit_ms(std::uint64_t now_ms) const {
    if (!decoder_.waiting())
        return -1;
    return escape_deadline_ > now_ms ? static_cast<int>(escape_deadline_ - now_ms) : 0;
}

void SysopConsole::push_pending() {
    int taken = 0;
    while (taken < pending_count_ && keyboard_->push(pending_[taken].scan, pending_[taken].ch))
        ++taken;
    std::memmove(pending_, pending_ + taken, sizeof(PcKey) * static_cast<std::size_t>(pending_count_ - taken));
    pending_count_ -= taken;
}

void SysopConsole::poll_keys(std::uint64_t now_ms) {
    if (key_fd_ < 0 || finished_)
        return;
    push_pending();
    auto keep = [this](const PcKeys& keys) {
        for (int i = 0; i < keys.count; ++i)
            pending_[pending_count_++] = keys.key[i];
    };
    // Each byte gives at most two keys: read no more than there is room for.
    while (pending_count_ == 0) {
        std::uint8_t bytes[sizeof pending_ / sizeof pending_[0] / 2];
        ssize_t n = ::read(key_fd_, bytes, sizeof bytes);
        if (n <= 0)
            break;  // nothing typed (raw reads return at once), or an error
        for (ssize_t i = 0; i < n; ++i)
            keep(decoder_.feed(bytes[i]));
        if (decoder_.waiting())
            escape_deadline_ = now_ms + KeyDecoder::escape_wait_ms;
        push_pending();
    }
    if (decoder_.waiting() && now_ms >= escape_deadline_ && pending_count_ == 0) {
        keep(decoder_.timeout());
        push_pending();
    }
}

void SysopConsole::screen_touched(std::uint64_t now_ms) {
    if (!view_.is_open() || (drawn_once_ && now_ms - last_draw_ms_ < redraw_interval_ms))
        return;
    going_idle(now_ms);
}

void SysopConsole::going_idle(std::uint64_t now_ms) {
    if (!view_.is_open() || finished_)
        return;
    view_.draw(*video_);
    emergency.width = view_.width();
    last_draw_ms_ = now_ms;
    drawn_once_ = true;
}

void SysopConsole::stdout_written(const char* text, std::size_t n) {
    if (!started_ || view_.is_open() || finished_)
        return;
    plain_out_.clear();
    plain_.feed(text, n, plain_out_);
    write_log(plain_out_);
}

void SysopConsole::stdout_moved() {
    if (!started_ || view_.is_open() || finished_)
        return;
    plain_out_.clear();
    plain_.end_line(plain_out_);
    write_log(plain_out_);
}

void SysopConsole::write_log(const std::string& text) {
    write_all(log_fd_, text.data(), text.size());
}

// The dump goes to a regular file only: opening a FIFO nobody reads would
// hold the door at its exit, so the open does not wait and anything but a
// regular file is refused.
void SysopConsole::write_dump() {
    if (dump_path_.empty())
        return;
    int fd = ::open(dump_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    int error = errno;
    if (not_a_regular_file(dump_path_.c_str(), fd)) {
        if (fd >= 0)
            ::close(fd);
        write_log("tandrel: could not write the screen dump " + dump_path_ + ": not a regular file\n");
        return;
    }
    bool ok = fd >= 0 && write_screen_plain(fd, *video_);
    if (fd >= 0)
        error = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        write_log("tandrel: could not write the screen dump " + dump_path_ + ": " +
                  std::strerror(error) + "\n");
}

void SysopConsole::finish() {
    if (!started_ || finished_)
        return;
    finished_ = true;
    emergency.armed = 0;
    write_dump();
    if (view_.is_open())
        view_.close(*video_);
    if (raw_)
        tcsetattr(key_fd_, TCSANOW, &saved_modes_);
    if (own_key_fd_)
        ::close(key_fd_);
    key_fd_ = -1;
    plain_out_.clear();
    plain_.finish(plain_out_);
    write_log(plain_out_);
}

void SysopConsole::emergency_restore() {
    if (!emergency.armed)
        return;
    emergency.armed = 0;
    tcsetattr(emergency.key_fd, TCSANOW, &emergency.modes);
    write_all(emergency.terminal_fd, emergency.reset, std::strlen(emergency.reset));
    if (emergency.reprint)
        write_screen_coloured(emergency.terminal_fd, *emergency.video, emergency.width,
                              emergency.bright);
}

}  // namespace host
