// Reading drop files as DOS text files.
#include "kit/drop/text_file.h"

#include <cstring>

#include "pc/crt.h"
#include "pc/files.h"

namespace drop {

namespace {

// The last name refused for not being a file, so that a name tried in two
// layouts is reported once.
char refused[kWorkSize];

// A FIFO with no writer would hold the door for ever: it is refused.
void report_not_a_file(const char* name) {
    if (std::strcmp(refused, name) == 0)
        return;
    std::snprintf(refused, sizeof refused, "%s", name);
    char text[kWorkSize + 40];
    std::snprintf(text, sizeof text, "\nDrop file %s is not a regular file", name);
    pc::stdout_puts(text);
}

int text_getc(TextFile& t) {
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

}  // namespace

bool open_text(TextFile& t, const char* name) {
    pc::OpenResult result;
    t.file = pc::open_for_reading(name, &result);
    t.ended = false;
    if (result == pc::OpenResult::not_a_file)
        report_not_a_file(name);
    return t.file != nullptr;
}

void close_text(TextFile& t) { std::fclose(t.file); }

void forget_refusals() { refused[0] = '\0'; }

char* text_gets(char* buf, int limit, TextFile& t) {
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

char* text_line(char* buf, std::size_t size, TextFile& t) {
    std::size_t n = 0;
    int c = text_getc(t);
    if (c == EOF)
        return nullptr;
    for (; c != EOF && c != '\n'; c = text_getc(t))
        if (n + 1 < size)
            buf[n++] = static_cast<char>(c);
    buf[n] = '\0';
    return buf;
}

}  // namespace drop
