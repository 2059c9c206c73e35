// A caller line over descriptors: standard input and output, an inherited
// socket, pipe or terminal, or a socket the door connected itself.
#pragma once

#include <atomic>

#include "pc/line.h"

namespace host {

class FdLine : public pc::Line {
public:
    // What hanging up does to a socket: shuts the connection down for every
    // process that holds it, or only lets go of it, for a socket the BBS
    // handed over and still needs for its next door.
    enum class HangUp { shut_down, let_go };

    // `label` names the line in messages (e.g. "TANDREL_COM1=fd:3").
    FdLine(const char* label, int in_fd, int out_fd, HangUp hang_up = HangUp::shut_down);
    ~FdLine() override;

    // Takes the descriptors: a terminal goes raw, and reading and writing
    // stop waiting (terminals and pipes are reopened for that with the
    // status flags that matter, so the descriptors the door shares with the
    // BBS keep theirs; a regular file is used as it is, keeping the offset
    // it shares with the door's other output).
    bool open() override;
    long read(std::uint8_t* buf, std::size_t n) override;
    long write(const std::uint8_t* buf, std::size_t n) override;
    long write_now(const std::uint8_t* buf, std::size_t n) override;
    bool carrier() override;
    void hang_up() override;
    int poll_fd() const override { return rfd_; }

    // Once open: fd is a descriptor the line reads or writes, or the same
    // terminal, socket or pipe as one.
    bool reaches(int fd) const;

protected:
    // Takes over descriptors the line opened itself (a socket, a device).
    bool adopt(int fd);
    void fail(const char* what) const;
    const char* label() const { return label_; }
    int fd() const { return rfd_; }

private:
    int take(int fd, int flags, bool* is_socket);

    char label_[160];
    int in_fd_, out_fd_;
    HangUp hang_up_how_;
    int rfd_ = -1, wfd_ = -1;
    bool rsock_ = false, wsock_ = false;
    int own_[2] = {-1, -1};  // descriptors this line opened
    std::atomic<bool> eof_{false};     // all input read, nothing more comes
    std::atomic<bool> hung_up_{false};  // DTR lowered
};

}  // namespace host
