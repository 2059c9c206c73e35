// TRIBBS.SYS, TriBBS's layout: 19 lines as Synchronet writes it, with the
// caller's birth date on line 10; some writers leave that line out (18
// lines), and every line after it moves up by one.
#include "kit/door.h"
#include "kit/dropfile.h"
#include "kit/drop/fields.h"
#include "kit/drop/lines.h"
#include "kit/drop/readers.h"

namespace drop {

namespace {

constexpr int kFullLines = 19;
constexpr int kBirthDateLine = 10;

// The short form has the node, a number, where the full one has a date.
bool without_birth_date() {
    const char* text = line(kBirthDateLine);
    if (line_count() >= kFullLines || !*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// Each line as it is numbered in the full layout.
void store_full_line(int n, char* text) {
    switch (n) {
    case 2: set_trimmed(door.caller_name, text); break;
    case 4: door.security = static_cast<std::int16_t>(number(text)); break;
    case 6:
        if (yes(text))
            door.ansi = 1;
        break;
    case 7: set_minutes(text); break;
    case 8: set_trimmed(door.home_phone, text); break;
    case 9: set_trimmed(door.location, text); break;
    case 10: set_trimmed(door.birth_date, text); break;
    case 11: set_node(number(text)); break;
    case 12: set_port_number(number(text)); break;
    case 13: door.baud = rate(text); break;  // 0 for a local session
    case 17: set_trimmed(door.bbs_name, text); break;
    case 18: set_trimmed(door.sysop_name, text); break;
    case 19: set_trimmed(door.alias, text); break;
    default: break;
    }
}

void store_short_line(int n, char* text) {
    store_full_line(n < kBirthDateLine ? n : n + 1, text);
}

}  // namespace

Read read_tribbs(const char* name) {
    if (!read_lines(name))
        return Read::missing;
    bool short_form = without_birth_date();
    if (short_form)
        drop_file.quirks |= QUIRK_NO_BIRTH_DATE_LINE;
    each_line(short_form ? store_short_line : store_full_line);
    set_first_name();
    return Read::done;
}

}  // namespace drop
