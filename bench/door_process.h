// The test door as a process, started as a BBS would start it: in a
// directory of its own with a DOOR.SYS, its caller line one end of a socket
// pair (TANDREL_COM1=fd:3), headless (standard input and output /dev/null,
// standard error to a file).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace bench {

class DoorProcess {
public:
    // On line: the sample on-line DOOR.SYS (38400 bps, ANSI); else the
    // local sample (rate 0).
    DoorProcess(const char* testdoor, bool on_line);
    ~DoorProcess();  // ends the door with SIGTERM
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    pid_t pid() const { return pid_; }
    int caller() const { return caller_; }
    // When the child called execve (the monotonic clock, ns).
    std::int64_t exec_ns() const;
    // Sends Enter at each pause until the name prompt has arrived.
    bool to_name_prompt(int timeout_ms);
    // Whether the door has ended.
    bool running();

private:
    pid_t pid_ = -1;
    int caller_ = -1;
    std::int64_t* exec_time_ = nullptr;  // shared with the child
    std::string dir_;
};

}  // namespace bench
