// Connecting to a door's spy socket.
#include "spy/door_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/spy/peer_check.h"

namespace spy_tool {

int connect_door(const std::string& path, std::string& error, bool* refused_now) {
    if (refused_now)
        *refused_now = false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = "the path is too long: " + path;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (refused_now)
            *refused_now = errno == ECONNREFUSED;
        error = "could not connect to " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // The folder is the user's own, but the door at the other end is
    // checked too: a viewer types the sysop's keys into it.
    uid_t door_user;
    if (!host::peer_user(fd, door_user) || !host::user_may_watch(geteuid(), door_user)) {
        error = "the door at " + path + " belongs to another user";
        ::close(fd);
        return -1;
    }
    return fd;
}

long read_message(int fd, std::uint8_t* buf, std::size_t size, int timeout_ms) {
    pollfd p = {fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return -1;
    ssize_t n;
    do
        n = ::recv(fd, buf, size, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == ECONNRESET)
        return 0;
    return n;
}

std::string refusal_text(const std::uint8_t* message, std::size_t n) {
    std::string text;
    for (std::size_t i = 1; i < n; ++i)
        text += message[i] >= 0x20 && message[i] < 0x7F ? static_cast<char>(message[i]) : '?';
    return text;
}

}  // namespace spy_tool
