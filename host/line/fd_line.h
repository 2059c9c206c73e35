// A caller line over descriptors: standard input and output, an inherited
// socket, pipe or terminal, or a socket the door connected itself.
#pragma once

#include <atomic>

#include "pc/line.h"

namespace host {

class FdLine : public pc::Line {
public:
    // `label` names the line in messages (e.g. "TANDREL_COM1=fd:3").
    FdLine(const char* label, int in_fd, int out_fd);
    ~FdLine() override;

    // Takes the descriptors: a terminal goes raw, and reading and writing
    // stop waiting (terminals and pipes are reopened for that, so the
    // descriptors the door shares with the BBS keep their flags).
    bool open() override;
    long read(std::uint8_t* buf, std::size_t n) override;
    long write(const std::uint8_t* buf, std::size_t n) override;
    long write_now(const std::uint8_t* buf, std::size_t n) override;
    bool carrier() override;
    void hang_up() override;
    int poll_fd() const override { return rfd_; }

    // The descriptors the line reads and writes once open.
    bool uses_fd(int fd) const;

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
    int rfd_ = -1, wfd_ = -1;
    bool rsock_ = false, wsock_ = false;
    int own_[2] = {-1, -1};  // descriptors this line opened
    std::atomic<bool> eof_{false};     // all input read, nothing more comes
    std::atomic<bool> hung_up_{false};  // DTR lowered
};

}  // namespace host
