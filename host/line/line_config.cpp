// Caller line settings.
#include "host/line/line_config.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/line/fd_line.h"
#include "host/line/handle_line.h"
#include "host/line/serial_line.h"
#include "host/line/socket_line.h"
#include "host/line/telnet_line.h"
#include "host/line/utf8_line.h"

namespace host {

namespace {

bool starts(const char* s, const char* prefix, const char** rest) {
    std::size_t n = std::strlen(prefix);
    if (std::strncmp(s, prefix, n) != 0)
        return false;
    *rest = s + n;
    return true;
}

bool number(const char* s, long max, long* out) {
    if (*s < '0' || *s > '9')
        return false;
    errno = 0;
    char* end;
    long v = std::strtol(s, &end, 10);
    if (*end || errno || v > max)
        return false;
    *out = v;
    return true;
}

bool copy(char* dst, std::size_t size, const char* src, std::size_t n) {
    if (n == 0 || n >= size)
        return false;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return true;
}

// The longest host or path taken: as long as a path may be.
constexpr std::size_t where_max = 4095;

bool copy_where(std::string* where, const char* src, std::size_t n) {
    if (n == 0 || n > where_max)
        return false;
    where->assign(src, n);
    return true;
}

// The value after any "telnet:".
bool parse_kind(const char* v, LineChoice* choice) {
    const char* rest;
    long n;
    if (std::strcmp(v, "stdio") == 0) {
        choice->kind = LineChoice::STDIO;
        return true;
    }
    if (std::strcmp(v, "handle") == 0) {
        choice->kind = LineChoice::HANDLE;
        return true;
    }
    if (starts(v, "fd:", &rest)) {
        choice->kind = LineChoice::FD;
        if (!number(rest, INT_MAX, &n))
            return false;
        choice->fd = static_cast<int>(n);
        return true;
    }
    if (starts(v, "tcp:", &rest)) {
        choice->kind = LineChoice::TCP;
        const char* colon = std::strrchr(rest, ':');
        if (!colon || !number(colon + 1, 65535, &n) || n == 0)
            return false;
        std::size_t len = static_cast<std::size_t>(colon - rest);
        if (len >= 2 && rest[0] == '[' && rest[len - 1] == ']') {  // [::1]:2323
            ++rest;
            len -= 2;
        }
        return copy_where(&choice->where, rest, len) &&
               copy(choice->port, sizeof choice->port, colon + 1, std::strlen(colon + 1));
    }
    if (starts(v, "unix:", &rest)) {
        choice->kind = LineChoice::UNIX;
        return copy_where(&choice->where, rest, std::strlen(rest));
    }
    if (v[0] == '/') {
        choice->kind = LineChoice::DEVICE;
        return copy_where(&choice->where, v, std::strlen(v));
    }
    return false;
}

}  // namespace

bool parse_line_choice(const char* name, const char* value, LineChoice* choice, char* error,
                     std::size_t size) {
    *choice = LineChoice();
    const char* v = value;
    if (std::strcmp(v, "none") == 0) {
        choice->kind = LineChoice::NONE;
        return true;
    }
    choice->telnet = starts(value, "telnet:", &v);
    if (parse_kind(v, choice))
        return true;
    std::snprintf(error, size,
                  "%s=\"%s\" is not a caller line: use stdio, fd:N, tcp:HOST:PORT, unix:PATH, "
                  "a device path such as /dev/ttyS0, handle (the drop file's), or none; "
                  "telnet: may go before any but none",
                  name, value);
    return false;
}

bool parse_term_choice(const char* name, const char* value, LineChoice* choice, char* error,
                       std::size_t size) {
    const struct {
        const char* value;
        LineChoice::Term term;
    } terms[] = {{"auto", LineChoice::AUTO}, {"cp437", LineChoice::CP437}, {"utf8", LineChoice::UTF8}};
    for (const auto& t : terms)
        if (std::strcmp(value, t.value) == 0) {
            choice->term = t.term;
            return true;
        }
    std::snprintf(error, size,
                  "%s=\"%s\" is not a caller terminal: use cp437 (bytes as the door sends "
                  "them), utf8 (translated for a UTF-8, xterm-like terminal) or auto",
                  name, value);
    return false;
}

// The translating stage goes on only where it may be wanted: everywhere
// for utf8, on telnet lines for auto (the caller's type decides).
std::unique_ptr<pc::Line> make_line(const LineChoice& choice, const char* label) {
    std::unique_ptr<pc::Line> line;
    const auto hang_up = choice.handed_over ? FdLine::HangUp::let_go : FdLine::HangUp::shut_down;
    switch (choice.kind) {
    case LineChoice::NONE:
        return nullptr;
    case LineChoice::STDIO:
        line = std::make_unique<FdLine>(label, STDIN_FILENO, STDOUT_FILENO, hang_up);
        break;
    case LineChoice::FD:
        line = std::make_unique<FdLine>(label, choice.fd, choice.fd, hang_up);
        break;
    case LineChoice::TCP:
        line = std::make_unique<SocketLine>(label, choice.where.c_str(), choice.port);
        break;
    case LineChoice::UNIX:
        line = std::make_unique<SocketLine>(label, choice.where.c_str(), nullptr);
        break;
    case LineChoice::DEVICE:
        line = std::make_unique<SerialLine>(label, choice.where.c_str());
        break;
    case LineChoice::HANDLE:
        return std::make_unique<MissingHandleLine>(label);
    }
    const TelnetLine* telnet = nullptr;
    if (choice.telnet) {
        auto t = std::make_unique<TelnetLine>(std::move(line), choice.term == LineChoice::AUTO);
        telnet = t.get();
        line = std::move(t);
    }
    if (choice.term == LineChoice::UTF8)
        line = std::make_unique<Utf8Line>(std::move(line), nullptr);
    else if (choice.term == LineChoice::AUTO && telnet)
        line = std::make_unique<Utf8Line>(std::move(line), telnet);
    return line;
}

}  // namespace host
