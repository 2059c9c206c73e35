// The plain echo process.
#include "bench/echo_process.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/measure.h"

namespace bench {

EchoProcess::EchoProcess() {
    pid_ = fork();
    if (pid_ == 0) {
        ::close(pair_.caller);
        char b;
        while (::read(pair_.door, &b, 1) == 1)
            if (::write(pair_.door, &b, 1) != 1)
                break;
        _exit(0);
    }
    ::close(pair_.door);
    pair_.door = -1;
}

EchoProcess::~EchoProcess() {
    ::shutdown(pair_.caller, SHUT_RDWR);
    waitpid(pid_, nullptr, 0);
}

double round_trip(int fd, char key, std::size_t n) {
    char back[8];
    std::int64_t t0 = now_ns();
    if (!write_all(fd, &key, 1) || !read_exactly(fd, back, n, 2000))
        return -1;
    return static_cast<double>(now_ns() - t0);
}

}  // namespace bench
