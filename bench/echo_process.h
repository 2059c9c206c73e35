// The plain echo the door's key echo is measured against: a process that
// reads a byte from its end of a socket pair and writes it back, until the
// line closes. Nothing else runs in it, so its CPU time and wake-ups are
// what an echo costs here at all.
#pragma once

#include <sys/types.h>

#include "bench/caller.h"

namespace bench {

class EchoProcess {
public:
    EchoProcess();
    ~EchoProcess();
    EchoProcess(const EchoProcess&) = delete;
    EchoProcess& operator=(const EchoProcess&) = delete;

    pid_t pid() const { return pid_; }
    int caller() const { return pair_.caller; }

private:
    SocketPair pair_;
    pid_t pid_;
};

// One round trip on `fd`: send `key`, wait for `n` bytes back; ns, or -1.
double round_trip(int fd, char key, std::size_t n);

}  // namespace bench
