// DOOR.SYS: the first 36 lines, each by its rule.
#include <cstring>

#include "kit/door.h"
#include "kit/drop/fields.h"
#include "kit/drop/readers.h"
#include "kit/drop/text_file.h"

namespace drop {

namespace {

constexpr int kLines = 36;
constexpr int kLineLimit = 81;        // 80 characters and the terminator
constexpr int kFirstLineLimit = 179;  // line 1: 178 characters

void store_line(int n, char* line) {
    switch (n) {
    case 1:
        if (std::strncmp(line, "COM0", 4) == 0)
            mark_local("COM0 on line 1");
        set_port(line);
        break;
    case 2:
        door.baud = rate(line);
        note_rate(door.baud);
        break;
    case 3: door.data_bits = low16(number(line)); break;
    case 10: set_text(door.caller_name, line); break;
    case 11: set_text(door.location, line); break;
    case 12: set_text(door.home_phone, line); break;
    case 13: set_text(door.data_phone, line); break;
    case 15: door.security = static_cast<std::int16_t>(number(line)); break;
    case 19: set_minutes(line); break;
    case 20:
        if (line[0] == 'G' && line[1] == 'R')
            door.ansi = 1;
        break;
    case 21: door.page_len = low8(number(line)); break;
    case 28: door.uploads = number(line); break;
    case 29: door.downloads = number(line); break;
    case 32: set_text(door.birth_date, line); break;
    case 35: set_text(door.sysop_name, line); break;
    case 36: set_text(door.alias, line); break;
    default: break;
    }
}

}  // namespace

Read read_door_sys_file(const char* name) {
    TextFile t;
    if (!open_text(t, name))
        return Read::missing;
    char line[kWorkSize];
    for (int n = 1; n <= kLines; ++n) {
        if (!text_gets(line, n == 1 ? kFirstLineLimit : kLineLimit, t)) {
            close_text(t);
            return Read::short_file;
        }
        store_line(n, line);
    }
    close_text(t);
    set_first_name();
    return Read::done;
}

}  // namespace drop
