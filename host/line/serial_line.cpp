// Serial ports.
#include "host/line/serial_line.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/line/terminal_modes.h"

namespace host {

SerialLine::SerialLine(const char* label, const char* device) : FdLine(label, -1, -1) {
    std::snprintf(device_, sizeof device_, "%s", device);
}

bool SerialLine::open() {
    if (fd() >= 0)
        return true;
    int fd = ::open(device_, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(std::strerror(errno));
        return false;
    }
    if (!make_raw(fd, true)) {
        fail("not a terminal device");
        ::close(fd);
        return false;
    }
    return adopt(fd);
}

// DCD, where the device has modem lines; one without them (a
// pseudo-terminal, a bare adapter) has carrier while it is open.
bool SerialLine::carrier() {
    if (!FdLine::carrier())
        return false;
    int lines = 0;
    if (ioctl(fd(), TIOCMGET, &lines) != 0)
        return true;
    return lines & TIOCM_CAR;
}

void SerialLine::hang_up() {
    int dtr = TIOCM_DTR;
    ioctl(fd(), TIOCMBIC, &dtr);
    FdLine::hang_up();
}

}  // namespace host
