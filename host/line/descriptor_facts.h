// What a descriptor the door holds is, in words for the sysop: a terminal
// (and its window size), a socket (and its peer), a pipe, a file, or
// nothing at all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

enum class FdKind { closed, terminal, socket, pipe, file, device, other };

struct FdFacts {
    FdKind kind = FdKind::closed;
    std::uint16_t cols = 0, rows = 0;  // a terminal's window; 0 x 0 when it has none
    unsigned long long dev = 0, ino = 0;  // which object it is, to tell two descriptors apart
};

FdFacts fd_facts(int fd);
// Two descriptors on the same terminal, socket, pipe or file.
bool same_object(const FdFacts& a, const FdFacts& b);
// "a pseudo-terminal, /dev/pts/3, 80 x 24", "a TCP socket to
// 127.0.0.1:5000", "a pipe", "not open", ...
void describe_fd(int fd, char* out, std::size_t size);

}  // namespace host
