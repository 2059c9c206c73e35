// The caller's line described for the sysop.
#include "host/line/line_report.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "host/line/descriptor_facts.h"
#include "host/line/lines.h"

namespace host {

namespace {

struct Text {
    char* out;
    std::size_t size;
    std::size_t len;
};

__attribute__((format(printf, 2, 3))) void add(Text& t, const char* format, ...) {
    if (t.len + 1 >= t.size)
        return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(t.out + t.len, t.size - t.len, format, args);
    va_end(args);
    if (n > 0)
        t.len = t.len + static_cast<std::size_t>(n) < t.size ? t.len + static_cast<std::size_t>(n) : t.size - 1;
}

const char* kind_words(const LineChoice& c) {
    switch (c.kind) {
    case LineChoice::STDIO: return "the caller on the door's standard input and output";
    case LineChoice::FD: return "the caller on an inherited descriptor";
    case LineChoice::TCP: return "a TCP connection the door makes to the BBS";
    case LineChoice::UNIX: return "a Unix socket the door connects to";
    case LineChoice::DEVICE: return "a serial port with a modem";
    case LineChoice::HANDLE: return "the descriptor the drop file names";
    case LineChoice::NONE: return "no line: an on-line session ends with 104";
    }
    return "";
}

const char* term_words(const LineChoice& c) {
    switch (c.term) {
    case LineChoice::CP437: return "cp437: the door's CP437 bytes as they are";
    case LineChoice::UTF8: return "utf8: CP437 sent as UTF-8, for a UTF-8 terminal";
    case LineChoice::AUTO: break;
    }
    return c.telnet ? "auto: by the terminal type the telnet caller gives"
                    : "auto: the door's CP437 bytes as they are";
}

void add_fd(Text& t, const char* label, int fd, int same_as, const char* same_label) {
    char words[200];
    if (same_as >= 0 && same_object(fd_facts(fd), fd_facts(same_as))) {
        add(t, "  %-15s the same as %s\n", label, same_label);
        return;
    }
    describe_fd(fd, words, sizeof words);
    add(t, "  %-15s %s\n", label, words);
}

void add_description(Text& t, int port, int handle) {
    bool set;
    const LineChoice& c = line_choice(port, &set);
    char handle_words[80];
    std::snprintf(handle_words, sizeof handle_words, "the socket the drop file names, descriptor %d", handle);
    bool on_handle = takes_handle(port, handle) && (handle <= 1 || fd_facts(handle).kind == FdKind::socket);
    const char* kind = on_handle ? handle_words : kind_words(c);
    add(t, "  TANDREL_COM%-4d %s%s (%s)\n", port + 1, c.telnet ? "raw telnet; " : "", kind,
        set ? "set" : "unset: the default");
    add(t, "  TANDREL_TERM%-3d %s\n", port + 1, term_words(c));
    add_fd(t, "standard input", STDIN_FILENO, -1, "");
    add_fd(t, "standard output", STDOUT_FILENO, STDIN_FILENO, "standard input");
    add_fd(t, "standard error", STDERR_FILENO, STDOUT_FILENO, "standard output");
    if (handle >= 0) {
        char label[32];
        std::snprintf(label, sizeof label, "descriptor %d", handle);
        add_fd(t, label, handle, -1, "");
    }
}

void add_problems(Text& t, int port, int handle) {
    bool set;
    const LineChoice& c = line_choice(port, &set);
    if (handle >= 0) {
        FdFacts facts = fd_facts(handle);
        char words[200];
        describe_fd(handle, words, sizeof words);
        if (facts.kind == FdKind::closed)
            add(t, "  - The drop file names descriptor %d as the caller's socket, but the door was given no "
                   "descriptor %d: start it with the socket open, or use a drop file for standard I/O.\n",
                handle, handle);
        else if (facts.kind != FdKind::socket && handle > 1)
            add(t, "  - The drop file names descriptor %d as the caller's socket, but it is %s.\n", handle, words);
    }
    bool on_stdio = c.kind == LineChoice::STDIO || (c.kind == LineChoice::HANDLE && handle >= 0 && handle <= 1);
    if (on_stdio && (fd_facts(STDIN_FILENO).kind == FdKind::closed || fd_facts(STDOUT_FILENO).kind == FdKind::closed))
        add(t, "  - The caller's line is the door's standard input and output, but one of them is not open.\n");
    if (c.kind == LineChoice::HANDLE && handle < 0)
        add(t, "  - TANDREL_COM%d=handle, but the drop file names no descriptor: an on-line session ends "
               "with 104.\n",
            port + 1);
}

}  // namespace

std::size_t describe_line(int port, int handle, bool problems, char* out, std::size_t size) {
    if (size == 0)
        return 0;
    Text t{out, size, 0};
    out[0] = '\0';
    if (problems)
        add_problems(t, port, handle);
    else
        add_description(t, port, handle);
    return t.len;
}

}  // namespace host
