// What the door writes to its standard output, made fit for a log: escape
// sequences removed, PC characters as UTF-8, each message on a line of its
// own (a CR, an LF or CR LF ends a line, and empty lines are left out).
#pragma once

#include <cstddef>
#include <string>

namespace host {

class PlainText {
public:
    // Appends the plain form of `text` to out. Sequences and lines may be
    // split over calls.
    void feed(const char* text, std::size_t n, std::string& out);
    // Ends a line that is still open: what follows is a message of its own.
    void end_line(std::string& out);
    // Ends a line that is still open, and any unfinished sequence, as at
    // exit.
    void finish(std::string& out);

private:
    enum class State { text, escape, csi };
    State state_ = State::text;
    bool line_open_ = false;
};

}  // namespace host
