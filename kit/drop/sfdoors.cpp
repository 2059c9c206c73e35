// SFDOORS.DAT, Spitfire's layout: the rate on line 5 (0 for a caller at the
// BBS's console), the minutes left on line 7, the node on line 24.
#include "kit/door.h"
#include "kit/drop/fields.h"
#include "kit/drop/lines.h"
#include "kit/drop/readers.h"

namespace drop {

namespace {

void store_line(int n, char* text) {
    switch (n) {
    case 2: set_trimmed(door.caller_name, text); break;
    case 5: door.baud = rate(text); break;
    case 6: set_port_number(number(text)); break;
    case 7: set_minutes(text); break;
    case 10:
        if (yes(text))
            door.ansi = 1;
        break;
    case 11: door.security = static_cast<std::int16_t>(number(text)); break;
    case 12: door.uploads = number(text); break;
    case 13: door.downloads = number(text); break;
    case 24: set_node(number(text)); break;
    case 31: set_trimmed(door.home_phone, text); break;
    case 32: set_trimmed(door.location, text); break;
    default: break;
    }
}

}  // namespace

Read read_sfdoors(const char* name) {
    if (!read_lines(name))
        return Read::missing;
    each_line(store_line);
    set_first_name();
    return Read::done;
}

}  // namespace drop
