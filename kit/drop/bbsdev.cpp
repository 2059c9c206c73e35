// BBSDEV.DRP, version 1: 19 lines of UTF-8 that name the line exactly (a
// communications type and its parameter), the caller's screen and
// character set, and an absolute logoff time in UTC. A file of another
// major version, or one whose time has passed, is refused: it cannot be
// read right.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "kit/drop/fields.h"
#include "kit/drop/lines.h"
#include "kit/drop/readers.h"
#include "pc/crt.h"

namespace drop {

namespace {

constexpr int kLines = 19;
// No logoff time means no limit; the door still needs a deadline, and takes
// the ceiling that BBSes write into the older layouts for such callers.
constexpr std::time_t kNoLimitMinutes = 546;
constexpr std::int16_t kSysopLevel = 255;
constexpr std::int16_t kCosysopLevel = 254;

Read refuse(const char* format, const char* value) {
    char reason[sizeof drop_file.refusal];
    std::snprintf(reason, sizeof reason, format, value);
    std::snprintf(drop_file.refusal, sizeof drop_file.refusal, "%s", reason);
    return Read::refused;
}

bool all_digits(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return n > 0;
}

// "1.0", "1.12": major 1, any minor.
bool version_one(const char* text) {
    const char* dot = std::strchr(text, '.');
    return dot && dot - text == 1 && text[0] == '1' && all_digits(dot + 1, std::strlen(dot + 1));
}

// Days from 1970-01-01 to a date of the Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int two(const char* s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

// YYYY-MM-DDTHH:MM:SSZ, exactly, as seconds since 1970; false otherwise.
bool utc_time(const char* s, std::time_t* out) {
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:ddZ";
    if (std::strlen(s) != sizeof shape - 1)
        return false;
    for (std::size_t i = 0; i < sizeof shape - 1; ++i)
        if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i])
            return false;
    int year = two(s) * 100 + two(s + 2), month = two(s + 5), day = two(s + 8);
    int hour = two(s + 11), minute = two(s + 14), second = two(s + 17);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    *out = static_cast<std::time_t>(days_from_civil(year, month, day) * 86400 + hour * 3600 +
                                    minute * 60 + second);
    return true;
}

Read set_deadline(const char* text) {
    if (!*text) {
        door.time_end = pc::time_now() + kNoLimitMinutes * 60;
        return Read::done;
    }
    std::time_t end;
    if (!utc_time(text, &end))
        return refuse("BBSDEV.DRP line 11: \"%.40s\" is not a logoff time (YYYY-MM-DDTHH:MM:SSZ)", text);
    if (end <= pc::time_now())
        return refuse("BBSDEV.DRP line 11: the logoff time %.40s has passed", text);
    door.time_end = end;
    return Read::done;
}

// Lines 2 and 3: the line and its parameter. A caller on the door's
// standard I/O or on a serial port is on the port's line (TANDREL_COM1
// says which); a socket is the descriptor line 3 names; a FOSSIL port is
// that port.
Read set_comm(const char* type, const char* parameter) {
    door.comm_handle = -1;
    door.baud = kUnstatedRate;
    if (strcasecmp(type, "local") == 0) {
        door.baud = 0;
        mark_local("local on line 2");
    } else if (strcasecmp(type, "socket") == 0) {
        if (!all_digits(parameter, std::strlen(parameter)) || number(parameter) == INT32_MAX)
            return refuse("BBSDEV.DRP line 3: \"%.40s\" is not the socket's descriptor", parameter);
        door.comm_handle = number(parameter);
    } else if (strcasecmp(type, "fossil") == 0) {
        if (!all_digits(parameter, std::strlen(parameter)) || number(parameter) > 255)
            return refuse("BBSDEV.DRP line 3: \"%.40s\" is not a FOSSIL port number", parameter);
        door.com_port = low8(number(parameter));
    } else if (strcasecmp(type, "stdio") != 0 && strcasecmp(type, "serial") != 0 &&
               strcasecmp(type, "winserial") != 0 && strcasecmp(type, "uart") != 0) {
        return refuse("BBSDEV.DRP line 2: \"%.40s\" is not a communications type this door knows", type);
    }
    return Read::done;
}

void set_access(const char* text) {
    if (strcasecmp(text, "sysop") == 0)
        door.security = kSysopLevel;
    else if (strcasecmp(text, "cosysop") == 0)
        door.security = kCosysopLevel;
    else
        door.security = static_cast<std::int16_t>(number(text) > INT16_MAX ? INT16_MAX : number(text));
}

void set_screen(const char* width, const char* height) {
    door.caller_cols = screen_side(width);
    door.caller_rows = screen_side(height);
    if (door.caller_rows != 0 && door.caller_rows <= 255)
        door.page_len = low8(door.caller_rows);
}

// The version first: a file of another major version is not read at all.
Read check_version() {
    char* first = line(1);
    if (std::strncmp(first, "\xEF\xBB\xBF", 3) == 0) {
        drop_file.quirks |= QUIRK_BYTE_ORDER_MARK;
        std::memmove(first, first + 3, std::strlen(first + 3) + 1);
    }
    if (!version_one(trim(first)))
        return refuse("BBSDEV.DRP line 1: version \"%.20s\" is not one this door reads (1.x)", first);
    if (line_count() < kLines) {
        char count[12];
        std::snprintf(count, sizeof count, "%d", line_count());
        return refuse("BBSDEV.DRP has %s lines; version 1 has 19", count);
    }
    return Read::done;
}

}  // namespace

Read read_bbsdev(const char* name) {
    if (!read_lines(name))
        return Read::missing;
    for (int n = 2; n <= line_count(); ++n)
        trim(line(n));
    Read result = check_version();
    if (result == Read::done)
        result = set_comm(line(2), line(3));
    if (result == Read::done)
        result = set_deadline(line(11));
    if (result != Read::done)
        return result;
    set_text(door.alias, line(4));
    set_text(door.caller_name, line(4));  // the layout names the caller by alias alone
    set_screen(line(6), line(7));
    if (std::strcmp(line(8), "Y") == 0)
        door.ansi = 1;
    set_text(door.caller_charset, line(12));
    set_text(drop_file.writer, line(14));
    set_text(door.bbs_name, line(15));
    set_text(door.sysop_name, line(16));
    set_access(line(17));
    set_node(number(line(18)));
    set_first_name();
    return Read::done;
}

}  // namespace drop
