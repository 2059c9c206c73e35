// Lines over the descriptor a DOOR32.SYS names.
#include "host/line/handle_line.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "host/line/fd_line.h"
#include "host/line/telnet_line.h"

namespace host {

bool descriptor_open(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) >= 0; }

bool handle_is_callers(int fd, const char* label) {
    struct stat st;
    if (fd == 0 || fd == 1 || (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)))
        return true;
    std::fprintf(stderr, "tandrel: %s: descriptor %d is not a socket, so it is not the caller's "
                         "line; the door leaves it alone\n",
                 label, fd);
    return false;
}

// A handle of 0 or 1 names the door's own standard input or output (a BBS
// that runs doors on its pseudo-terminal may write 1): that is the stdio
// line, read from 0 and written to 1.
std::unique_ptr<pc::Line> make_handle_line(const LineChoice& choice, int fd, const char* label) {
    LineChoice over_fd = choice;
    over_fd.kind = fd == 0 || fd == 1 ? LineChoice::STDIO : LineChoice::FD;
    over_fd.fd = fd;
    over_fd.handed_over = true;
    return make_line(over_fd, label);
}

MissingHandleLine::MissingHandleLine(const char* label) {
    std::snprintf(label_, sizeof label_, "%s", label);
}

bool MissingHandleLine::open() {
    std::fprintf(stderr, "tandrel: %s: the drop file names no socket the door holds "
                         "(a DOOR32.SYS of comm type 2 gives it on line 2)\n",
                 label_);
    return false;
}

}  // namespace host
