// DORINFOn.DEF: the first 12 lines; the names in two lines each, joined.
#include <cstring>

#include "kit/door.h"
#include "kit/drop/fields.h"
#include "kit/drop/readers.h"
#include "kit/drop/text_file.h"

namespace drop {

namespace {

constexpr int kLines = 12;
constexpr int kLineLimit = 81;
constexpr std::size_t kNamePart = 35;

// Line 5: the rate, then the word-length digit four places from the end of
// the line as read (its line feed the last place). A line too short to hold
// it leaves data_bits as it was.
void set_rate_and_bits(const char* line) {
    door.baud = rate(line);
    note_rate(door.baud);
    std::size_t len = std::strlen(line);
    if (len >= 4)
        door.data_bits = static_cast<std::uint16_t>(static_cast<unsigned char>(line[len - 4]) - '0');
}

void store_line(int n, char* line) {
    switch (n) {
    case 1: set_text_cut(door.bbs_name, line, 63); break;
    case 2: set_text_cut(door.sysop_name, line, kNamePart); break;
    case 3:
        join(door.sysop_name, line);
        cut(door.sysop_name, kNamePart);
        break;
    case 4:
        if (std::strncmp(line, "COM0", 4) == 0 || std::strcmp(strip_eol(line), "0") == 0)
            mark_local("0 (the console) on line 4");
        set_port(line);
        break;
    case 5: set_rate_and_bits(line); break;
    case 7: set_text_cut(door.caller_name, line, kNamePart); break;
    case 8: join(door.caller_name, line); break;
    case 10:
        if (low16(number(line)) != 0)
            door.ansi = 1;
        break;
    case 11: door.security = static_cast<std::int16_t>(number(line)); break;
    case 12: set_minutes(line); break;
    default: break;
    }
}

}  // namespace

// A file that ends early keeps what it gave.
Read read_dorinfo(const char* name) {
    TextFile t;
    if (!open_text(t, name))
        return Read::missing;
    char line[kWorkSize];
    for (int n = 1; n <= kLines && text_gets(line, kLineLimit, t); ++n)
        store_line(n, line);
    close_text(t);
    set_first_name();
    return Read::done;
}

}  // namespace drop
