// Running testdoor as a child process.
#include "tests/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

TempDir::TempDir() {
    char tmpl[] = "/tmp/tandrel-XXXXXX";
    path_ = mkdtemp(tmpl);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
}

std::string door_sys(const std::vector<std::pair<int, std::string>>& changes) {
    std::vector<std::string> lines = {
        "COM1:",          "38400",          "8",          "1",
        "19200",          "Y",              "Y",          "Y",
        "Y",              "Jane Doe",       "Leeds, UK",  "0113 496 0000",
        "0113 496 0001",  "SECRET",         "50",         "12",
        "12-01-26",       "3600",           "60",         "GR",
        "24",             "N",              "1,2",        "1",
        "12-31-99",       "7",              "Z",          "11",
        "22",             "0",              "9999",       "",
        "C:\\BBS\\",      "C:\\BBS\\GEN\\", "Sam Sysop",  "JD"};
    for (const auto& [line, text] : changes)
        lines[line - 1] = text;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, int terminal, bool bbs_keeps_line) {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    caller_ = pair[0];
    err_path_ = dir + "/stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
        close(pair[0]);
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(terminal >= 0 ? terminal : null, 0);
        dup2(terminal >= 0 ? terminal : null, 1);
        int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        // The door's end of the line moves to descriptor 3.
        dup2(pair[1], 3);
        if (pair[1] != 3)
            close(pair[1]);
        close_range(4, ~0u, 0);
        rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        setenv("TANDREL_COM1", "fd:3", 1);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TANDREL_TESTDOOR));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TANDREL_TESTDOOR, argv.data());
        _exit(127);
    }
    if (bbs_keeps_line)
        bbs_line_ = pair[1];
    else
        close(pair[1]);
}

DoorProcess::~DoorProcess() {
    if (caller_ >= 0)
        close(caller_);
    if (bbs_line_ >= 0)
        close(bbs_line_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool DoorProcess::expect(const std::string& text, int timeout_ms) {
    for (;;) {
        std::size_t at = received.find(text, seen);
        if (at != std::string::npos) {
            seen = at + text.size();
            return true;
        }
        if (caller_ < 0)
            return false;
        pollfd p = {caller_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            return false;
        char buf[4096];
        ssize_t n = read(caller_, buf, sizeof buf);
        if (n <= 0) {
            close(caller_);
            caller_ = -1;
            continue;
        }
        received.append(buf, static_cast<std::size_t>(n));
    }
}

std::string DoorProcess::read_to_end(int timeout_ms) {
    while (caller_ >= 0) {
        pollfd p = {caller_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            break;
        char buf[4096];
        ssize_t n = read(caller_, buf, sizeof buf);
        if (n <= 0)
            hang_up();
        else
            received.append(buf, static_cast<std::size_t>(n));
    }
    std::string rest = received.substr(seen);
    seen = received.size();
    return rest;
}

void DoorProcess::send(const std::string& bytes) {
    if (caller_ >= 0 && write(caller_, bytes.data(), bytes.size()) < 0)
        hang_up();
}

void DoorProcess::hang_up() {
    if (caller_ >= 0)
        close(caller_);
    caller_ = -1;
}

void DoorProcess::stop_sending() { shutdown(caller_, SHUT_WR); }

void DoorProcess::signal(int sig) { kill(pid_, sig); }

int DoorProcess::wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int DoorProcess::wait_within(int timeout_ms) {
    for (int waited = 0;; waited += 10) {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (waited >= timeout_ms)
            return -1;
        poll(nullptr, 0, 10);
    }
}

std::string DoorProcess::stderr_text() const {
    std::ifstream in(err_path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace e2e
