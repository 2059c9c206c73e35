// Runs the real testdoor binary as a BBS would, with a socket pair as its
// caller line, and plays the caller.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// A temporary directory that is removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// The 36 lines of an on-line DOOR.SYS, CR LF ended, with changes by line
// number (1-based).
std::string door_sys(const std::vector<std::pair<int, std::string>>& changes = {});

class DoorProcess {
public:
    // Starts testdoor in `dir` with the given arguments and extra
    // environment ("NAME=value", or "NAME" to unset it); COM1 is a socket
    // pair on descriptor 3 unless env names it. Standard input and output
    // are /dev/null, or the sysop's `terminal`. The door inherits no other
    // descriptor and dumps no core. With `bbs_keeps_line`, this side also
    // keeps the door's end of the line, as a BBS that hands its caller's
    // socket to a door keeps it for the next (see bbs_line()).
    DoorProcess(const std::string& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}, int terminal = -1,
                bool bbs_keeps_line = false);
    ~DoorProcess();

    // Reads what the door sends until `text` has arrived (true) or the line
    // closes or `timeout_ms` passes (false). Everything read is kept.
    bool expect(const std::string& text, int timeout_ms = 10000);
    // Reads until the door closes the line; returns what came.
    std::string read_to_end(int timeout_ms = 10000);
    void send(const std::string& bytes);
    void hang_up();
    // The caller has said all it will say, and still listens.
    void stop_sending();
    void signal(int sig);
    pid_t pid() const { return pid_; }
    // The caller's end of the line, for callers that read and write at
    // their own pace.
    int caller_fd() const { return caller_; }
    // The BBS's own copy of the door's end of the line, or -1.
    int bbs_line() const { return bbs_line_; }
    // Waits for the process; its exit code, or 128 + signal.
    int wait();
    // The same, waiting `timeout_ms` at most: -1 when it has not ended.
    int wait_within(int timeout_ms);
    // What the door wrote on its standard error (the BBS's log).
    std::string stderr_text() const;

    std::string received;  // all the caller has received so far
    std::size_t seen = 0;  // where the last expect() matched

private:
    pid_t pid_ = -1;
    int caller_ = -1;
    int bbs_line_ = -1;
    std::string err_path_;
};

}  // namespace e2e
