// The caller's line described for the sysop.
#include "host/line/line_report.h"

#include <unistd.h>

#include <cstdio>

#include "host/line/descriptor_facts.h"
#include "host/line/lines.h"
#include "pc/text_out.h"

namespace host {

namespace {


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

void add_fd(pc::TextOut& t, const char* label, int fd, int same_as, const char* same_label) {
    char words[200];
    if (same_as >= 0 && same_object(fd_facts(fd), fd_facts(same_as))) {
        pc::text_add(t, "  %-15s the same as %s\n", label, same_label);
        return;
    }
    describe_fd(fd, words, sizeof words);
    pc::text_add(t, "  %-15s %s\n", label, words);
}

void add_description(pc::TextOut& t, int port, int handle) {
    bool set;
    const LineChoice& c = line_choice(port, &set);
    char handle_words[80];
    std::snprintf(handle_words, sizeof handle_words, "the socket the drop file names, descriptor %d", handle);
    bool on_handle = takes_handle(port, handle) && (handle <= 1 || fd_facts(handle).kind == FdKind::socket);
    const char* kind = on_handle ? handle_words : kind_words(c);
    pc::text_add(t, "  TANDREL_COM%-4d %s%s (%s)\n", port + 1, c.telnet ? "raw telnet; " : "", kind,
        set ? "set" : "unset: the default");
    pc::text_add(t, "  TANDREL_TERM%-3d %s\n", port + 1, term_words(c));
    add_fd(t, "standard input", STDIN_FILENO, -1, "");
    add_fd(t, "standard output", STDOUT_FILENO, STDIN_FILENO, "standard input");
    add_fd(t, "standard error", STDERR_FILENO, STDOUT_FILENO, "standard output");
    if (handle >= 0) {
        char label[32];
        std::snprintf(label, sizeof label, "descriptor %d", handle);
        add_fd(t, label, handle, -1, "");
    }
}

void add_problems(pc::TextOut& t, int port, int handle) {
    bool set;
    const LineChoice& c = line_choice(port, &set);
    if (handle >= 0) {
        FdFacts facts = fd_facts(handle);
        char words[200];
        describe_fd(handle, words, sizeof words);
        if (facts.kind == FdKind::closed)
            pc::text_add(t, "  - The drop file names descriptor %d as the caller's socket, but the door was given no "
                   "descriptor %d: start it with the socket open, or use a drop file for standard I/O.\n",
                handle, handle);
        else if (facts.kind != FdKind::socket && handle > 1)
            pc::text_add(t, "  - The drop file names descriptor %d as the caller's socket, but it is %s.\n", handle, words);
    }
    bool on_stdio = c.kind == LineChoice::STDIO || (c.kind == LineChoice::HANDLE && handle >= 0 && handle <= 1);
    if (on_stdio && (fd_facts(STDIN_FILENO).kind == FdKind::closed || fd_facts(STDOUT_FILENO).kind == FdKind::closed))
        pc::text_add(t, "  - The caller's line is the door's standard input and output, but one of them is not open.\n");
    if (c.kind == LineChoice::HANDLE && handle < 0)
        pc::text_add(t, "  - TANDREL_COM%d=handle, but the drop file names no descriptor: an on-line session ends "
               "with 104.\n",
            port + 1);
}

}  // namespace

std::size_t describe_line(int port, int handle, bool problems, char* out, std::size_t size) {
    if (size == 0)
        return 0;
    pc::TextOut t{out, size};
    out[0] = '\0';
    if (problems)
        add_problems(t, port, handle);
    else
        add_description(t, port, handle);
    return t.len;
}

}  // namespace host
