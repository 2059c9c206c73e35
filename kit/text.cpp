// Small in-place operations on NUL-terminated byte strings.
#include "kit/text.h"

#include <cstring>

char* strip_eol(char* s) {
    std::size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
        s[--n] = '\0';
    return s;
}

char* strip_leading(char* s) {
    std::size_t blanks = 0;
    while (s[blanks] == ' ')
        ++blanks;
    if (blanks > 0)
        std::memmove(s, s + blanks, std::strlen(s + blanks) + 1);
    return s;
}

char* strip_trailing(char* s) {
    std::size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        s[--n] = '\0';
    return s;
}

// The letters a to z as A to Z; every other byte as itself, whatever the
// program's locale says about bytes above 127.
static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

static bool same_nocase(char a, char b) { return upper(a) == upper(b); }

const char* find_nocase(const char* text, const char* pattern) {
    for (const char* start = text; *start != '\0'; ++start) {
        std::size_t i = 0;
        while (pattern[i] != '\0' && same_nocase(start[i], pattern[i]))
            ++i;
        if (pattern[i] == '\0')
            return start;
    }
    return nullptr;
}
