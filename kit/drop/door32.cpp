// DOOR32.SYS: 11 lines; comm type 2 names the caller's socket. Line 4 says
// which BBS wrote it, and so which of their habits to mend.
#include <cctype>
#include <cstring>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "kit/drop/fields.h"
#include "kit/drop/readers.h"
#include "kit/drop/text_file.h"

namespace drop {

namespace {

constexpr int kLines = 11;
constexpr int kLineLimit = 81;

// DOOR32.SYS comm types: a local session, a serial port, a socket.
enum CommType { COMM_LOCAL = 0, COMM_SERIAL = 1, COMM_TELNET = 2 };

// Only comm type 0 with rate 0 is a local session. Comm type 0 with a rate
// is a caller on standard input and output (BBSes that run their doors there
// write it so); a remote comm type without a rate is still a caller. Where
// the file leaves it open, the caller keeps the line and the sysop's side
// stays off it.
std::uint32_t door32_rate(std::int32_t comm, const char* line) {
    std::uint32_t given = rate(line);
    if (comm == COMM_LOCAL || given != 0)
        return given;
    return kUnstatedRate;
}

bool starts_nocase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// WWIV writes the seconds left on line 9, 60 times the minutes.
void set_time_left(const char* line) {
    if (!starts_nocase(drop_file.writer, "WWIV")) {
        set_minutes(line);
        return;
    }
    drop_file.quirks |= QUIRK_SECONDS_FOR_MINUTES;
    set_seconds(number(line));
}

// 0 ASCII; 1 ANSI, and Avatar, RIP and the richer ones above it. Maximus
// writes the word instead: ASCII, or ANSI and the like.
void set_emulation(const char* line) {
    const char* p = line + std::strspn(line, " \t");
    if (std::isalpha(static_cast<unsigned char>(*p))) {
        drop_file.quirks |= QUIRK_EMULATION_AS_TEXT;
        if (!starts_nocase(p, "ASCII") && !starts_nocase(p, "TTY"))
            door.ansi = 1;
        return;
    }
    if (number(line) >= 1)
        door.ansi = 1;
}

// Line 1, the comm type, decides what lines 2 and 3 mean: only a socket's
// handle is a descriptor here.
void store_line(int n, char* line, std::int32_t& comm) {
    switch (n) {
    case 1: comm = number(line); break;
    case 2: door.comm_handle = comm == COMM_TELNET ? number(line) : -1; break;
    case 3:
        note_rate(rate(line));
        door.baud = door32_rate(comm, line);
        break;
    case 4: set_trimmed(drop_file.writer, line); break;
    case 6: set_text(door.caller_name, line); break;
    case 7: set_text(door.alias, line); break;
    case 8: door.security = static_cast<std::int16_t>(number(line)); break;
    case 9: set_time_left(line); break;
    case 10: set_emulation(line); break;
    case 11: door.node = low8(number(line)); break;
    default: break;
    }
}

}  // namespace

// A file that ends early keeps what it gave.
Read read_door32(const char* name) {
    TextFile t;
    if (!open_text(t, name))
        return Read::missing;
    char line[kWorkSize];
    std::int32_t comm = COMM_LOCAL;
    for (int n = 1; n <= kLines && text_gets(line, kLineLimit, t); ++n)
        store_line(n, line, comm);
    close_text(t);
    set_first_name();
    return Read::done;
}

}  // namespace drop
