// Starting and driving the test door.
#include "bench/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "bench/caller.h"
#include "bench/measure.h"

namespace bench {

namespace {
constexpr char name_prompt[] = "What is your name? ";
constexpr char pause_prompt[] = "Press Enter to continue";
}  // namespace

DoorProcess::DoorProcess(const char* testdoor, bool on_line) {
    char dir[] = "/tmp/tandrel-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("bench: temporary directory");
        std::exit(2);
    }
    dir_ = dir;
    std::string sample = std::string(BENCH_SOURCE_DIR) + (on_line ? "/examples/online/DOOR.SYS" : "/examples/DOOR.SYS");
    std::string copy = "cp '" + sample + "' '" + dir_ + "/DOOR.SYS'";
    if (std::system(copy.c_str()) != 0) {
        std::fprintf(stderr, "bench: cannot copy %s\n", sample.c_str());
        std::exit(2);
    }
    void* shared = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    exec_time_ = static_cast<std::int64_t*>(shared);

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        std::perror("socketpair");
        std::exit(2);
    }
    std::string err_path = dir_ + "/stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(dir_.c_str()) != 0)
            _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        if (pair[0] == 3)
            fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
        else
            dup2(pair[0], 3);
        setenv("TANDREL_COM1", "fd:3", 1);
        unsetenv("TERM");
        char* argv[] = {const_cast<char*>(testdoor), const_cast<char*>("DOOR.SYS"), nullptr};
        *exec_time_ = now_ns();
        execv(testdoor, argv);
        _exit(127);
    }
    ::close(pair[0]);
    caller_ = pair[1];
}

DoorProcess::~DoorProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    if (caller_ >= 0)
        ::close(caller_);
    munmap(exec_time_, 4096);
    std::string remove = "rm -rf '" + dir_ + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "bench: could not remove %s\n", dir_.c_str());
}

std::int64_t DoorProcess::exec_ns() const { return *exec_time_; }

bool DoorProcess::to_name_prompt(int timeout_ms) {
    std::string seen;
    std::int64_t deadline = now_ns() + static_cast<std::int64_t>(timeout_ms) * 1000000;
    std::size_t answered = 0;  // pauses answered with Enter
    while (seen.find(name_prompt) == std::string::npos) {
        int left = static_cast<int>((deadline - now_ns()) / 1000000);
        if (left <= 0)
            return false;
        pollfd p = {caller_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            continue;
        char buf[4096];
        ssize_t n = ::recv(caller_, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n > 0)
            seen.append(buf, static_cast<std::size_t>(n));
        std::size_t pauses = 0;
        for (std::size_t at = seen.find(pause_prompt); at != std::string::npos; at = seen.find(pause_prompt, at + 1))
            ++pauses;
        for (; answered < pauses; ++answered)
            write_all(caller_, "\r", 1);
    }
    return true;
}

bool DoorProcess::running() {
    int status;
    return waitpid(pid_, &status, WNOHANG) == 0;
}

}  // namespace bench
