// Connecting back to a listening BBS.
#include "host/socket_line.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace host {

SocketLine::SocketLine(const char* label, const char* where, const char* port)
    : FdLine(label, -1, -1) {
    std::snprintf(where_, sizeof where_, "%s", where);
    std::snprintf(port_, sizeof port_, "%s", port ? port : "");
}

bool SocketLine::open() {
    if (fd() >= 0)
        return true;
    int fd = port_[0] ? connect_tcp() : connect_unix();
    return fd >= 0 && adopt(fd);
}

int SocketLine::connect_tcp() {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(where_, port_, &hints, &found);
    if (rc != 0) {
        fail(gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    int err = 0;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        fail(std::strerror(err));
        return -1;
    }
    int one = 1;  // echoes and prompts go out at once
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int SocketLine::connect_unix() {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (std::strlen(where_) >= sizeof addr.sun_path) {
        fail("socket path too long");
        return -1;
    }
    std::strcpy(addr.sun_path, where_);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    fail(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return -1;
}

}  // namespace host
