// Reading the BBS's drop file into the session record: the DOOR.SYS layout
// first, then DORINFOn.DEF, then DOOR32.SYS.
#include "kit/dropfile.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/door.h"
#include "kit/text.h"
#include "pc/crt.h"
#include "pc/files.h"

namespace {

constexpr std::size_t kWorkSize = 180;  // the work buffer: lines and the file name
constexpr int kLineLimit = 81;          // 80 characters and the terminator
constexpr int kFirstLineLimit = 179;    // DOOR.SYS line 1: 178 characters
constexpr int kDoorSysLines = 36;
constexpr int kDorinfoLines = 12;
constexpr int kDoor32Lines = 11;
constexpr std::size_t kNamePart = 35;  // a first or last name in DORINFOn.DEF

// ---- Reading a file as DOS text mode reads it --------------------------

// CR LF reads as one line feed and Ctrl-Z ends the file, so a drop file
// written with CR LF or with LF alone gives the same lines.
struct DosText {
    std::FILE* file;
    bool ended;
};

// The name of the last drop file refused for not being a file, so that a
// name tried in both layouts is reported once. Each reading starts afresh.
char refused[kWorkSize];

// A FIFO, a directory or a device is not a drop file: it is refused with a
// word to the sysop rather than read (a FIFO with no writer would hold the
// door for ever).
void report_not_a_file(const char* name) {
    if (std::strcmp(refused, name) == 0)
        return;
    std::snprintf(refused, sizeof refused, "%s", name);
    char text[kWorkSize + 40];
    std::snprintf(text, sizeof text, "\nDrop file %s is not a regular file", name);
    pc::stdout_puts(text);
}

// Opens name for reading.
bool open_text(DosText& t, const char* name) {
    pc::OpenResult result;
    t.file = pc::open_for_reading(name, &result);
    t.ended = false;
    if (result == pc::OpenResult::not_a_file)
        report_not_a_file(name);
    return t.file != nullptr;
}

void close_text(DosText& t) { std::fclose(t.file); }

int text_getc(DosText& t) {
    if (t.ended)
        return EOF;
    int c = std::getc(t.file);
    if (c == EOF || c == 0x1A) {
        t.ended = true;
        return EOF;
    }
    if (c == '\r') {
        int next = std::getc(t.file);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            std::ungetc(next, t.file);
    }
    return c;
}

// The line read of the C library: at most limit - 1 characters, stopping
// after a line feed, which stays on the line. Null when nothing was read.
char* text_gets(char* buf, int limit, DosText& t) {
    int n = 0;
    while (n < limit - 1) {
        int c = text_getc(t);
        if (c == EOF)
            break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (n == 0)
        return nullptr;
    buf[n] = '\0';
    return buf;
}

// Opens the drop file `name`; when that fails and a lower-case form of a
// default name is given, that one (Linux BBSes may write door.sys). A name
// that does not fit the work buffer is not opened at all, never cut.
bool open_drop(DosText& t, const char* name, const char* lower) {
    if (std::strlen(name) >= kWorkSize)
        return false;
    return open_text(t, name) || (lower && open_text(t, lower));
}

// ---- Field rules -------------------------------------------------------

// At most max characters of text, and never more than the field holds.
void copy_text(char* field, std::size_t size, const char* text, std::size_t max) {
    std::size_t n = std::strlen(text);
    if (n > max)
        n = max;
    if (n > size - 1)
        n = size - 1;
    std::memcpy(field, text, n);
    field[n] = '\0';
}

void cut(char* s, std::size_t n) {
    if (std::strlen(s) > n)
        s[n] = '\0';
}

// text: the line without its line end, cut to the field's capacity.
template <std::size_t N>
void set_text(char (&field)[N], char* line) {
    copy_text(field, N, strip_eol(line), N - 1);
}

// text cut to n: the line cut to its first n characters first.
template <std::size_t N>
void set_text_cut(char (&field)[N], char* line, std::size_t n) {
    cut(line, n);
    set_text(field, line);
}

// The C library's atol over a 32-bit long: white space, a sign, digits.
// A value beyond 32 bits is held at the nearest limit.
std::int32_t number(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    std::int64_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 + (*s - '0');
        if (value > INT32_MAX)
            value = INT32_MAX + std::int64_t{1};
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<std::int32_t>(value);
}

std::uint16_t low16(std::int32_t n) { return static_cast<std::uint16_t>(n); }
std::uint8_t low8(std::int32_t n) { return static_cast<std::uint8_t>(n); }

// A connect rate is kept whole: cut to 16 bits, 115200 would read as 49664
// and 65536 as 0, a local session.
std::uint32_t rate(const char* line) { return static_cast<std::uint32_t>(number(line)); }

// port: the number after the letters COM; COM1 is port 0.
void set_port(const char* line) {
    std::int32_t n = std::strlen(line) < 4 ? 0 : number(line + 3);
    if (low16(n) != 0)
        door.com_port = low8(n);
    if (door.com_port != 0)
        --door.com_port;
}

// minutes: the deadline that many minutes from now.
void set_minutes(const char* line) {
    door.time_end = pc::time_now() + 60 * static_cast<std::time_t>(number(line));
}

// The join rule: after a first name of len characters (at most 35), a blank
// when len is below 35, then at most 36 - len characters of the last name.
template <std::size_t N>
void join(char (&field)[N], char* last_line) {
    cut(last_line, kNamePart);
    strip_eol(last_line);
    std::size_t len = std::strlen(field);
    if (len < kNamePart)
        copy_text(field + len, N - len, " ", 1);
    if (len < kNamePart + 1) {
        std::size_t at = std::strlen(field);
        copy_text(field + at, N - at, last_line, kNamePart + 1 - len);
    }
}

// The first-name rule: the caller's name up to its first blank.
void set_first_name() {
    copy_text(door.first_name, sizeof door.first_name, door.caller_name,
              std::strcspn(door.caller_name, " "));
}

// ---- The two layouts ---------------------------------------------------

void store_door_sys_line(int n, char* line) {
    switch (n) {
    case 1: set_port(line); break;
    case 2: door.baud = rate(line); break;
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

// Line 5: the rate, then the word-length digit four places from the end of
// the line as read (its line feed the last place). A line too short to hold
// it leaves data_bits as it was.
void set_rate_and_bits(const char* line) {
    door.baud = rate(line);
    std::size_t len = std::strlen(line);
    if (len >= 4)
        door.data_bits = static_cast<std::uint16_t>(static_cast<unsigned char>(line[len - 4]) - '0');
}

void store_dorinfo_line(int n, char* line) {
    switch (n) {
    case 1: set_text_cut(door.bbs_name, line, 63); break;
    case 2: set_text_cut(door.sysop_name, line, kNamePart); break;
    case 3:
        join(door.sysop_name, line);
        cut(door.sysop_name, kNamePart);
        break;
    case 4: set_port(line); break;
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

// DOOR32.SYS comm types: a local session, a serial port, a socket.
enum CommType { COMM_LOCAL = 0, COMM_SERIAL = 1, COMM_TELNET = 2 };

// The rate a caller on a remote line is given when line 3 gives none.
constexpr std::uint32_t kUnstatedRate = 38400;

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

// Line 1, the comm type, decides what lines 2 and 3 mean: only a socket's
// handle is a descriptor here.
void store_door32_line(int n, char* line, std::int32_t& comm) {
    switch (n) {
    case 1: comm = number(line); break;
    case 2: door.comm_handle = comm == COMM_TELNET ? number(line) : -1; break;
    case 3: door.baud = door32_rate(comm, line); break;
    case 6: set_text(door.caller_name, line); break;
    case 7: set_text(door.alias, line); break;
    case 8: door.security = static_cast<std::int16_t>(number(line)); break;
    case 9: set_minutes(line); break;
    case 10:  // 0 ASCII; 1 ANSI, and Avatar, RIP and the richer ones above it
        if (number(line) >= 1)
            door.ansi = 1;
        break;
    case 11: door.node = low8(number(line)); break;
    default: break;
    }
}

// ---- Which files to read -----------------------------------------------

// The file name of path, without its directories, is DOOR32.SYS in any case.
bool names_door32(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char want[] = "door32.sys";
    for (std::size_t i = 0; i < sizeof want; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != want[i])
            return false;
    return true;
}

// The BBS may give the node in TANDREL_NODE (1 to 255), which names the
// DORINFOn.DEF to look for. Anything else is reported and left unused.
void take_node_setting() {
    const char* value = std::getenv("TANDREL_NODE");
    if (!value || !*value)
        return;
    char* end;
    long n = std::strtol(value, &end, 10);
    if (*end || n < 1 || n > 255 || !std::isdigit(static_cast<unsigned char>(value[0]))) {
        char message[96];
        std::snprintf(message, sizeof message, "\nTANDREL_NODE=\"%.40s\" is not a node number (1 to 255)",
                      value);
        pc::stdout_puts(message);
        return;
    }
    door.node = static_cast<std::uint8_t>(n);
}

// Reads the DORINFOn.DEF layout from `path`, or from DORINFOn.DEF for
// door.node; false when the file cannot be opened.
bool read_dorinfo(const char* path) {
    char name[kWorkSize];
    char lower[kWorkSize];
    std::snprintf(name, sizeof name, "DORINFO%hu.DEF", static_cast<unsigned short>(door.node));
    std::snprintf(lower, sizeof lower, "dorinfo%hu.def", static_cast<unsigned short>(door.node));
    DosText t;
    if (!open_drop(t, *path ? path : name, *path ? nullptr : lower))
        return false;
    char line[kWorkSize];
    for (int n = 1; n <= kDorinfoLines && text_gets(line, kLineLimit, t); ++n)
        store_dorinfo_line(n, line);
    close_text(t);
    set_first_name();
    return true;
}

// Reads the DOOR32.SYS layout from `path`, or from DOOR32.SYS; false when
// the file cannot be opened. A file that ends early keeps what it gave.
bool read_door32(const char* path) {
    DosText t;
    if (!open_drop(t, *path ? path : "DOOR32.SYS", *path ? nullptr : "door32.sys"))
        return false;
    char line[kWorkSize];
    std::int32_t comm = COMM_LOCAL;
    for (int n = 1; n <= kDoor32Lines && text_gets(line, kLineLimit, t); ++n)
        store_door32_line(n, line, comm);
    close_text(t);
    set_first_name();
    return true;
}

[[noreturn]] void no_drop_file() {
    pc::stdout_puts("\nCouldn't open drop file");
    door_exit(EXIT_NO_DROP_FILE);
}

}  // namespace

int read_door_sys(const char* path) {
    refused[0] = '\0';
    DosText t;
    if (!open_drop(t, *path ? path : "DOOR.SYS", *path ? nullptr : "door.sys"))
        return 0;
    char line[kWorkSize];
    for (int n = 1; n <= kDoorSysLines; ++n) {
        if (!text_gets(line, n == 1 ? kFirstLineLimit : kLineLimit, t)) {
            close_text(t);
            return 0;
        }
        store_door_sys_line(n, line);
    }
    close_text(t);
    set_first_name();
    return 1;
}

// A file named DOOR32.SYS is read in that layout alone. Any other is tried
// as DOOR.SYS, then as DORINFOn.DEF; a reading that gives up part-way is
// undone first, so nothing of the wrong layout stays in the record. With no
// path, DOOR32.SYS is the last default name tried.
void load_drop_file(const char* path) {
    take_node_setting();
    if (*path && names_door32(path)) {
        if (!read_door32(path))
            no_drop_file();
        return;
    }
    const DoorSession before = door;
    if (read_door_sys(path))
        return;
    door = before;
    if (read_dorinfo(path) || (!*path && read_door32("")))
        return;
    no_drop_file();
}
