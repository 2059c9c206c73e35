// The field rules of the drop-file readers.
#include "kit/drop/fields.h"

#include <cstdio>
#include <cstring>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "pc/crt.h"

namespace drop {

namespace {
constexpr std::size_t kNamePart = 35;  // a first or last name in DORINFOn.DEF
}  // namespace

void copy_text(char* field, std::size_t size, const char* text, std::size_t max) {
    std::size_t n = std::strlen(text);
    if (n > max)
        n = max;
    if (n > size - 1)
        n = size - 1;
    std::memmove(field, text, n);
    field[n] = '\0';
}

void cut(char* s, std::size_t n) {
    if (std::strlen(s) > n)
        s[n] = '\0';
}

char* trim(char* line) {
    std::size_t start = std::strspn(line, " \t\r\n");
    std::size_t n = std::strlen(line + start);
    while (n > 0 && std::strchr(" \t\r\n", line[start + n - 1]))
        --n;
    std::memmove(line, line + start, n);
    line[n] = '\0';
    return line;
}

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

bool yes(const char* line) {
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line != '\0' && std::strchr("YyTt1", *line) != nullptr;
}

void mark_local(const char* where) {
    std::snprintf(drop_file.local_mark, sizeof drop_file.local_mark, "%s", where);
}

void note_rate(std::uint32_t rate) { drop_file.rate_written = rate; }

void set_port(const char* line) {
    std::int32_t n = std::strlen(line) < 4 ? 0 : number(line + 3);
    if (low16(n) != 0)
        door.com_port = low8(n);
    if (door.com_port != 0)
        --door.com_port;
}

void set_port_number(std::int32_t n) { door.com_port = n >= 1 && n <= 256 ? low8(n - 1) : 0; }

void set_minutes(const char* line) {
    door.time_end = pc::time_now() + 60 * static_cast<std::time_t>(number(line));
}

void set_seconds(std::int32_t seconds) { door.time_end = pc::time_now() + seconds; }

void set_node(std::int32_t n) {
    if (n >= 1 && n <= 255)
        door.node = low8(n);
}

void join_name(char* field, std::size_t size, char* last_line) {
    cut(last_line, kNamePart);
    strip_eol(last_line);
    std::size_t len = std::strlen(field);
    if (len < kNamePart)
        copy_text(field + len, size - len, " ", 1);
    if (len < kNamePart + 1) {
        std::size_t at = std::strlen(field);
        copy_text(field + at, size - at, last_line, kNamePart + 1 - len);
    }
}

void set_first_name() {
    copy_text(door.first_name, sizeof door.first_name, door.caller_name,
              std::strcspn(door.caller_name, " "));
}

}  // namespace drop
