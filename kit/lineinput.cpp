// The line input editor: one line of text of a chosen field kind, echoed as
// it is typed, with its own inactivity limit.
#include "kit/lineinput.h"

#include <cstdint>
#include <cstring>
#include <ctime>

#include "kit/door.h"
#include "kit/keys.h"
#include "kit/output.h"
#include "kit/supervise.h"

namespace {

constexpr std::uint8_t BS = 0x08;
constexpr std::uint8_t CR = 0x0D;

// Field kinds with rules of their own; any other kind takes every key.
enum FieldKind : std::uint8_t {
    KIND_PRINTABLE = 1,
    KIND_LETTERS = 2,
    KIND_DIGITS = 3,
    KIND_ALPHANUMERIC = 4,
    KIND_YES_NO = 5,
    KIND_NAME = 6,
    KIND_STREET = 7,
    KIND_PHONE = 8,
    KIND_DATE = 9,
    KIND_CAPITALISED = 10,
};

// One call's settings and progress.
struct Field {
    int limit;  // 1 to 256 characters
    bool mask;
    bool upper;
    bool auto_return;
    std::uint8_t kind;
    int count;
};

// Character classes of the C locale, whatever locale the door has set.
bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool is_printable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }
std::uint8_t to_upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
std::uint8_t to_lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

std::time_t inactivity_limit() { return static_cast<std::time_t>(door.kbd_timeout_min) * 60; }

bool limit_reached() { return time_check() - door.last_key_time >= inactivity_limit(); }

void start_over(Field& field) {
    field.count = 0;
    std::memset(door.input_buf, 0, sizeof door.input_buf);
    door.last_key_time = time_check();
}

// The character stored last, or 0 on an empty line.
std::uint8_t last_stored(const Field& field) {
    return field.count > 0 ? static_cast<std::uint8_t>(door.input_buf[field.count - 1]) : 0;
}

// Names and street addresses: a capital to begin each word, lower case else.
std::uint8_t title_case(const Field& field, std::uint8_t k) {
    if (field.count == 0)
        return to_upper(k);
    std::uint8_t before = last_stored(field);
    if (before == ' ' || before == '.' || before == '-')
        return to_upper(k);
    return to_lower(k);
}

// Applies the kind's rules to k: false when the kind refuses it, else k is
// left as the kind wants it stored.
bool fit_to_kind(const Field& field, std::uint8_t& k) {
    switch (field.kind) {
    case KIND_PRINTABLE:
        return is_printable(k);
    case KIND_LETTERS:
        return is_letter(k) || k == ' ';
    case KIND_DIGITS:
    case KIND_PHONE:
    case KIND_DATE:
        return is_digit(k);
    case KIND_ALPHANUMERIC:
        return is_letter(k) || is_digit(k) || k == ' ';
    case KIND_YES_NO:
        return k == 'Y' || k == 'N';
    case KIND_NAME:
        if (k == ' ' && (field.count == 0 || std::strchr(door.input_buf, ' ')))
            return false;
        if (!is_letter(k) && k != ' ' && k != '.' && k != '-')
            return false;
        k = title_case(field, k);
        return true;
    case KIND_STREET:
        if (k == ' ' && field.count == 0)
            return false;
        if (!is_letter(k) && !is_digit(k) && k != ' ')
            return false;
        k = title_case(field, k);
        return true;
    case KIND_CAPITALISED:
        if (!is_printable(k))
            return false;
        if (field.count == 0)
            k = to_upper(k);
        return true;
    default:
        return true;
    }
}

// Telephone numbers show "-" after their 3rd and 6th digit, dates "/"
// after their 2nd and 4th; neither is stored.
char separator_after(const Field& field, int count) {
    if (field.kind == KIND_PHONE && (count == 3 || count == 6))
        return '-';
    if (field.kind == KIND_DATE && (count == 2 || count == 4))
        return '/';
    return 0;
}

void erase_back(const Field& field) {
    if (field.count == 0)
        return;
    // Rubs out the separator shown after the removed character, if any.
    bool had_separator = separator_after(field, field.count) != 0;
    door_puts("\b \b");
    if (had_separator)
        door_puts("\b \b");
}

void backspace(Field& field) {
    if (field.count == 0)
        return;
    erase_back(field);
    --field.count;
    door.input_buf[field.count] = '\0';
}

void store_and_echo(Field& field, std::uint8_t k) {
    door.input_buf[field.count] = static_cast<char>(k);
    ++field.count;
    door.input_buf[field.count] = '\0';
    char echo[2] = {field.mask ? '.' : static_cast<char>(k), '\0'};
    door_puts(echo);
    char separator[2] = {separator_after(field, field.count), '\0'};
    if (separator[0])
        door_puts(separator);
}

enum class KeyResult { next_key, line_done };

KeyResult handle_key(Field& field, std::uint8_t k) {
    if (k == BS) {
        backspace(field);
        return KeyResult::next_key;
    }
    if (field.upper || field.kind == KIND_YES_NO)
        k = to_upper(k);
    bool full = field.count >= field.limit;
    if (!full && !fit_to_kind(field, k))
        return KeyResult::next_key;
    if (door.input_restart) {
        door.input_restart = 0;
        start_over(field);
        return KeyResult::next_key;
    }
    if (full)
        return KeyResult::next_key;
    store_and_echo(field, k);
    if (field.auto_return && field.count >= field.limit)
        return KeyResult::line_done;
    door.last_key_time = time_check();
    return KeyResult::next_key;
}

}  // namespace

char* door_input(int max_len, int mask, int upper, int auto_return, int kind) {
    std::uint8_t len = static_cast<std::uint8_t>(max_len);
    Field field{
        len == 0 ? 256 : len,
        static_cast<std::uint8_t>(mask) != 0,
        static_cast<std::uint8_t>(upper) != 0,
        static_cast<std::uint8_t>(auto_return) != 0,
        static_cast<std::uint8_t>(kind),
        0,
    };
    start_over(field);
    for (;;) {
        bool reading_stopped = limit_reached() && !door.input_restart;
        if (!reading_stopped) {
            std::uint8_t k = door_getkey();
            if (k != CR) {
                if (handle_key(field, k) == KeyResult::line_done)
                    return door.input_buf;
                continue;
            }
        }
        if (door.input_restart) {
            door.input_restart = 0;
            start_over(field);
            continue;
        }
        if (limit_reached())
            kbd_timeout_exit();
        return door.input_buf;
    }
}
