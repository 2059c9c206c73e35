// CALLINFO.BBS, Wildcat's layout: LOCAL or REMOTE on line 28, the port on
// line 29 (COM1, or 1 as WWIV writes it) and its rate on line 31; older
// writers stop before these and give a rate code on line 2 (5 is local).
#include <strings.h>

#include <cstring>

#include "kit/door.h"
#include "kit/drop/fields.h"
#include "kit/drop/lines.h"
#include "kit/drop/readers.h"

namespace drop {

namespace {

constexpr int kRateCodeLine = 2;
constexpr int kLocalLine = 28;
constexpr int kRateLine = 31;
constexpr std::int32_t kLocalCode = 5;

// The rate of each code on line 2 (0 and 1 to 4; 5 is local, 6 38400).
std::uint32_t rate_of_code(std::int32_t code) {
    constexpr std::uint32_t rates[] = {2400, 300, 1200, 9600, 19200, 0, 38400};
    return code >= 0 && code < 7 ? rates[code] : 38400;
}

void set_port_line(const char* text) {
    const char* p = text + std::strspn(text, " \t");
    if (strncasecmp(p, "COM", 3) == 0)
        p += 3;
    set_port_number(number(p));
}

void store_line(int n, char* text) {
    switch (n) {
    case 1: set_trimmed(door.caller_name, text); break;
    case 3: set_trimmed(door.location, text); break;
    case 4: door.security = static_cast<std::int16_t>(number(text)); break;
    case 5: set_minutes(text); break;
    case 6:
        if (strncasecmp(trim(text), "COLOR", 5) == 0)
            door.ansi = 1;
        break;
    case 17: set_trimmed(door.home_phone, text); break;
    case 23: door.page_len = low8(number(text)); break;
    case 25: door.uploads = number(text); break;
    case 26: door.downloads = number(text); break;
    case 29: set_port_line(text); break;
    case 30: set_trimmed(door.birth_date, text); break;
    case 35: set_node(number(text)); break;
    default: break;
    }
}

void set_rate() {
    if (line_count() >= kRateLine) {
        bool local = strncasecmp(trim(line(kLocalLine)), "LOCAL", 5) == 0;
        note_rate(rate(line(kRateLine)));
        if (local)
            mark_local("LOCAL on line 28");
        door.baud = local ? 0 : rate(line(kRateLine));
    } else if (line_count() >= kRateCodeLine) {
        std::int32_t code = number(line(kRateCodeLine));
        if (code == kLocalCode)
            mark_local("5 on line 2");
        door.baud = code == kLocalCode ? 0 : rate_of_code(code);
        note_rate(door.baud);
    }
}

}  // namespace

Read read_callinfo(const char* name) {
    if (!read_lines(name))
        return Read::missing;
    each_line(store_line);
    set_rate();
    set_first_name();
    return Read::done;
}

}  // namespace drop
