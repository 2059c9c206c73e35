// CHAIN.TXT, WWIV's own layout (Synchronet, Mystic and others write it
// too): the screen size on lines 9 and 10, the seconds left on line 16,
// and whether the caller is remote on line 15.
#include "kit/door.h"
#include "kit/drop/fields.h"
#include "kit/drop/lines.h"
#include "kit/drop/readers.h"

namespace drop {

namespace {

constexpr int kRemoteLine = 15;

void store_line(int n, char* text) {
    switch (n) {
    case 2: set_trimmed(door.alias, text); break;
    case 3: set_trimmed(door.caller_name, text); break;
    case 9: door.caller_cols = screen_side(text); break;
    case 10:
        door.caller_rows = screen_side(text);
        if (door.caller_rows != 0 && door.caller_rows <= 255)
            door.page_len = low8(door.caller_rows);
        break;
    case 11: door.security = static_cast<std::int16_t>(number(text)); break;
    case 14:
        if (number(text) != 0)
            door.ansi = 1;
        break;
    case 16: set_seconds(number(text)); break;  // "  3540.00": whole seconds
    case 21: set_port_number(number(text)); break;
    case 22: set_trimmed(door.bbs_name, text); break;
    case 23: set_trimmed(door.sysop_name, text); break;
    default: break;
    }
}

// A caller at the BBS's own console (line 15 is 0) is a local session.
// Otherwise line 20 is the caller's rate, or line 31 the port's when it
// gives none.
void set_rate() {
    std::uint32_t given = rate(line(20));
    if (given == 0)
        given = rate(line(31));
    note_rate(given);
    bool remote = number(line(kRemoteLine)) != 0;
    if (!remote)
        mark_local("0 on line 15");
    door.baud = remote ? given : 0;
}

}  // namespace

Read read_chain_txt(const char* name) {
    if (!read_lines(name))
        return Read::missing;
    each_line(store_line);
    if (line_count() >= kRemoteLine)
        set_rate();
    set_first_name();
    return Read::done;
}

}  // namespace drop
