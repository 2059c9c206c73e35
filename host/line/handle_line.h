// The caller lines of a port that follows the DOOR32.SYS handle: the line
// over the descriptor the drop file names, and the stand-in a port has
// until (unless) one is named.
#pragma once

#include <memory>

#include "host/line/line_config.h"
#include "pc/line.h"

namespace host {

// A descriptor the process holds open.
bool descriptor_open(int fd);

// The open descriptor a DOOR32.SYS of comm type 2 names is the caller's: a
// socket, or the door's own standard input or output (0 or 1). Any other
// (a file the door holds, say) is left alone, and a message that names it
// and `label` says so.
bool handle_is_callers(int fd, const char* label);

// The line `choice` describes, over descriptor fd (telnet kept as chosen);
// 0 and 1 mean standard input and output together.
std::unique_ptr<pc::Line> make_handle_line(const LineChoice& choice, int fd, const char* label);

// A port set to "handle" whose drop file named no socket the door holds: it
// cannot be opened, and says why.
class MissingHandleLine : public pc::Line {
public:
    explicit MissingHandleLine(const char* label);
    bool open() override;
    long read(std::uint8_t*, std::size_t) override { return -1; }
    long write(const std::uint8_t*, std::size_t) override { return -1; }
    bool carrier() override { return false; }
    void hang_up() override {}

private:
    char label_[160];
};

}  // namespace host
