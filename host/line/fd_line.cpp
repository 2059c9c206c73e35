// Caller lines over descriptors.
#include "host/line/fd_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/line/hangup_signal.h"
#include "host/line/terminal_modes.h"

namespace host {

namespace {
// How long one write waits for a slow caller before it lets the driver
// look around (it offers the same bytes again).
constexpr int write_wait_ms = 100;

bool is_socket(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool is_regular_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The same terminal (whichever way it was opened), socket or pipe.
bool same_channel(int a, int b) {
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || (sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT))
        return false;
    if (S_ISCHR(sa.st_mode))
        return isatty(a) && sa.st_rdev == sb.st_rdev;
    return (S_ISSOCK(sa.st_mode) || S_ISFIFO(sa.st_mode)) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Status flags a reopened descriptor keeps from the one it stands for.
constexpr int kept_flags = O_APPEND | O_SYNC | O_DSYNC;
}  // namespace

FdLine::FdLine(const char* label, int in_fd, int out_fd, HangUp hang_up)
    : in_fd_(in_fd), out_fd_(out_fd), hang_up_how_(hang_up) {
    std::snprintf(label_, sizeof label_, "%s", label);
}

FdLine::~FdLine() {
    for (int fd : own_)
        if (fd >= 0) {
            give_back(fd);
            ::close(fd);
        }
}

void FdLine::fail(const char* what) const { std::fprintf(stderr, "tandrel: %s: %s\n", label_, what); }

bool FdLine::open() {
    if (in_fd_ < 0)
        return true;  // a subclass adopts its descriptor
    for (int fd : {in_fd_, out_fd_})
        if (fcntl(fd, F_GETFL) < 0) {
            char what[64];
            std::snprintf(what, sizeof what, "descriptor %d is not open", fd);
            fail(what);
            return false;
        }
    if (in_fd_ == out_fd_) {
        rfd_ = wfd_ = take(in_fd_, O_RDWR, &rsock_);
        wsock_ = rsock_;
    } else {
        rfd_ = take(in_fd_, O_RDONLY, &rsock_);
        wfd_ = take(out_fd_, O_WRONLY, &wsock_);
    }
    watch_hangup_signal();
    return true;
}

// A socket is used as it is (each call says not to wait), and so is a
// regular file, which never makes anyone wait: a copy opened afresh would
// write from its own offset, over what the door's other output put there.
// A terminal or pipe is reopened through /proc with O_NONBLOCK of its own.
int FdLine::take(int fd, int flags, bool* socket) {
    *socket = is_socket(fd);
    if (*socket || is_regular_file(fd))
        return fd;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    flags |= fcntl(fd, F_GETFL) & kept_flags;
    int own = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) {
        own = fd;  // no /proc: the shared descriptor has to stop waiting
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    } else {
        own_[own_[0] < 0 ? 0 : 1] = own;
    }
    if (isatty(own))
        make_raw(own, false);
    return own;
}

bool FdLine::adopt(int fd) {
    rfd_ = wfd_ = fd;
    rsock_ = wsock_ = is_socket(fd);
    own_[0] = fd;
    watch_hangup_signal();
    return true;
}

bool FdLine::reaches(int fd) const {
    if (fd < 0 || rfd_ < 0)
        return false;
    if (fd == rfd_ || fd == wfd_ || fd == in_fd_ || fd == out_fd_)
        return true;
    return same_channel(fd, rfd_) || same_channel(fd, wfd_);
}

long FdLine::read(std::uint8_t* buf, std::size_t n) {
    if (eof_ || hung_up_)
        return -1;
    bool hangup = hangup_signalled();
    ssize_t got = rsock_ ? ::recv(rfd_, buf, n, MSG_DONTWAIT) : ::read(rfd_, buf, n);
    if (got > 0)
        return got;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && !hangup)
        return 0;
    eof_ = true;  // end of file, an error (EIO: the terminal hung up), SIGHUP
    return -1;
}

long FdLine::write(const std::uint8_t* buf, std::size_t n) {
    // The end of the caller's input is not the end of its output: a
    // scripted caller (a pipe, a half-closed socket) still reads what the
    // door sends. A line that is really gone fails the write itself.
    for (int tries = 0; tries < 2; ++tries) {
        if (hung_up_)
            return -1;
        ssize_t put = wsock_ ? ::send(wfd_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(wfd_, buf, n);
        if (put >= 0)
            return put;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;  // EPIPE, EIO: nobody reads any more
        pollfd p = {wfd_, POLLOUT, 0};
        ::poll(&p, 1, write_wait_ms);
    }
    return 0;
}

long FdLine::write_now(const std::uint8_t* buf, std::size_t n) {
    if (hung_up_)
        return -1;
    ssize_t put = wsock_ ? ::send(wfd_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(wfd_, buf, n);
    if (put >= 0)
        return put;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

bool FdLine::carrier() { return !eof_ && !hung_up_; }

// Reading and writing stop at once. A socket the BBS keeps is left as it
// is: the door's own descriptor closes as the door ends.
void FdLine::hang_up() {
    hung_up_ = true;
    if (hang_up_how_ == HangUp::let_go)
        return;
    if (rsock_)
        ::shutdown(rfd_, SHUT_RDWR);
    if (wsock_ && wfd_ != rfd_)
        ::shutdown(wfd_, SHUT_RDWR);
}

}  // namespace host
