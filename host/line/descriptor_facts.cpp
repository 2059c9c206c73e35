// Descriptors described for the sysop.
#include "host/line/descriptor_facts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

FdKind kind_of(const struct stat& st, int fd) {
    if (S_ISSOCK(st.st_mode))
        return FdKind::socket;
    if (S_ISFIFO(st.st_mode))
        return FdKind::pipe;
    if (S_ISREG(st.st_mode))
        return FdKind::file;
    if (S_ISCHR(st.st_mode))
        return isatty(fd) ? FdKind::terminal : FdKind::device;
    return FdKind::other;
}

// The far end of a socket: " to 127.0.0.1:5000", " to [::1]:23", " to"
// a Unix path, or ", connected" when it has no name; "" when it is none.
void peer_of(int fd, char* out, std::size_t size) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    out[0] = '\0';
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    std::snprintf(out, size, ", connected");
    char host[INET6_ADDRSTRLEN] = "";
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
        std::snprintf(out, size, " to %s:%u", host, ntohs(in->sin_port));
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
        std::snprintf(out, size, " to [%s]:%u", host, ntohs(in6->sin6_port));
    } else if (addr.ss_family == AF_UNIX) {
        const auto* un = reinterpret_cast<const sockaddr_un*>(&addr);
        if (len > offsetof(sockaddr_un, sun_path) && un->sun_path[0])
            std::snprintf(out, size, " to %.100s", un->sun_path);
    }
}

const char* socket_family(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return "a socket";
    if (addr.ss_family == AF_UNIX)
        return "a Unix socket";
    int type = 0;
    socklen_t type_len = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_len);
    return type == SOCK_STREAM ? "a TCP socket" : "a network socket";
}

}  // namespace

FdFacts fd_facts(int fd) {
    FdFacts facts;
    struct stat st;
    if (fd < 0 || fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0)
        return facts;
    facts.kind = kind_of(st, fd);
    facts.dev = st.st_dev;
    facts.ino = st.st_ino;
    winsize ws{};
    if (facts.kind == FdKind::terminal && ioctl(fd, TIOCGWINSZ, &ws) == 0) {
        facts.cols = ws.ws_col;
        facts.rows = ws.ws_row;
    }
    return facts;
}

bool same_object(const FdFacts& a, const FdFacts& b) {
    return a.kind != FdKind::closed && a.kind == b.kind && a.dev == b.dev && a.ino == b.ino;
}

void describe_fd(int fd, char* out, std::size_t size) {
    FdFacts facts = fd_facts(fd);
    char extra[160] = "";
    switch (facts.kind) {
    case FdKind::closed:
        std::snprintf(out, size, "not open");
        return;
    case FdKind::terminal: {
        char name[64] = "";
        if (ttyname_r(fd, name, sizeof name) != 0)
            std::snprintf(name, sizeof name, "?");
        if (facts.cols || facts.rows)
            std::snprintf(extra, sizeof extra, ", %u x %u", facts.cols, facts.rows);
        else
            std::snprintf(extra, sizeof extra, ", no window size (0 x 0)");
        bool pseudo = std::strncmp(name, "/dev/pts/", 9) == 0;
        std::snprintf(out, size, "%s, %s%s", pseudo ? "a pseudo-terminal" : "a terminal", name, extra);
        return;
    }
    case FdKind::socket:
        peer_of(fd, extra, sizeof extra);
        std::snprintf(out, size, "%s%s", socket_family(fd), extra[0] ? extra : ", not connected");
        return;
    case FdKind::pipe:
        std::snprintf(out, size, "a pipe");
        return;
    case FdKind::file:
        std::snprintf(out, size, "a regular file");
        return;
    case FdKind::device:
        std::snprintf(out, size, "a device that is not a terminal (/dev/null, ...)");
        return;
    case FdKind::other:
        std::snprintf(out, size, "something else (a directory?)");
        return;
    }
}

}  // namespace host
