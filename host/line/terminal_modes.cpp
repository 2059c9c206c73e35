// Raw mode for caller terminals, and the table of modes to give back.
#include "host/line/terminal_modes.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace host {

namespace {

struct Saved {
    std::atomic<int> fd{-1};
    dev_t device;
    termios modes;
};

constexpr int max_terminals = 16;
Saved saved[max_terminals];
std::atomic<bool> at_exit_registered{false};

// The first modes seen of a terminal are the ones to give back, whichever
// descriptor later makes it raw again.
void remember(int fd, const termios& modes) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return;
    for (Saved& s : saved)
        if (s.fd.load() >= 0 && s.device == st.st_rdev)
            return;
    for (Saved& s : saved)
        if (s.fd.load() == -1) {
            s.modes = modes;
            s.device = st.st_rdev;
            s.fd.store(fd);
            return;
        }
}

}  // namespace

bool make_raw(int fd, bool serial) {
    termios modes;
    if (tcgetattr(fd, &modes) != 0)
        return false;
    remember(fd, modes);
    if (!at_exit_registered.exchange(true))
        std::atexit(restore_terminals);
    modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    modes.c_oflag &= ~OPOST;
    modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~(CSIZE | PARENB);
    modes.c_cflag |= CS8 | CREAD;
    if (serial)
        modes.c_cflag |= CLOCAL;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    // TCSANOW: what the caller typed ahead stays to be read.
    return tcsetattr(fd, TCSANOW, &modes) == 0;
}

void give_back(int fd) {
    for (Saved& s : saved)
        if (s.fd.load() == fd) {
            tcsetattr(fd, TCSANOW, &s.modes);
            s.fd.store(-1);
        }
}

void restore_terminals() {
    for (Saved& s : saved) {
        int fd = s.fd.load();
        if (fd >= 0)
            tcsetattr(fd, TCSANOW, &s.modes);
    }
}

}  // namespace host
