// Output to the caller and the local screen. The caller's side goes through
// the serial driver a character at a time; the local side through the window
// writer (text) or standard output (colour codes and the screen clear).
#include "kit/output.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kit/door.h"
#include "kit/fossil.h"
#include "kit/held_output.h"
#include "kit/local/screen.h"
#include "kit/local/window.h"
#include "kit/supervise.h"
#include "pc/crt.h"
#include "pc/machine.h"

const char* const fg_codes[16] = {
    "\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m",
    "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0;37m",
    "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m",
    "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m",
};

const char* const bg_codes[8] = {
    "\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
    "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m",
};

namespace {

const char caller_clear_ansi[] = "\x1b[0m\x1b[2J";
const char caller_clear_plain[] = "\x0c";
const char local_clear[] = "\x1b[0m\x1b[2J";

// One formatted text of door_printf holds at most 317 characters.
constexpr std::size_t PRINTF_SIZE = 318;

// The port that answers this door's transmit requests directly, or null
// while they must go through the vector (traced, hooked, not open yet).
pc::FossilPort* direct_port() {
    return pc::has_machine() ? pc::machine().fossil.direct_port(door.com_port) : nullptr;
}

// One transmit request for `ch`, answered by `port` when there is one.
inline bool offer(pc::FossilPort* port, char ch) {
    auto byte = static_cast<std::uint8_t>(ch);
    return port ? port->send(byte) != 0 : fossil_transmit(byte) != 0;
}

// Offers one character to the driver until it takes it. A refusal means a
// full output buffer; while it lasts the session is still supervised (the
// carrier, the deadline, the sysop's keys), and an ending door gives the
// character up once its grace is over. Returns the port for the next one.
inline pc::FossilPort* send_char(pc::FossilPort* port, char ch) {
    while (!offer(port, ch)) {
        if (!output_held())
            break;
        carrier_check();
        port = direct_port();
    }
    return port;
}

// Every character is still its own transmit request; only who answers it
// is looked up once a text rather than once a character. A port that
// answers directly is told where the text ends: an echo leaves there.
void send_chars(const char* text, std::size_t n) {
    pc::FossilPort* const first = direct_port();
    if (first)
        first->text_begins();
    pc::FossilPort* port = first;
    for (std::size_t i = 0; i < n; ++i)
        port = send_char(port, text[i]);
    if (first)
        first->text_ends();
}

void send_text(const char* text) { send_chars(text, std::strlen(text)); }

void local_stdout(const char* text) { pc::stdout_write(text, std::strlen(text)); }

bool caller_has_ansi() { return door.baud != 0 && door.ansi; }

}  // namespace

void remote_puts(const char* text) {
    if (door.baud == 0)
        return;
    send_text(text);
    time_check();
}

void remote_putc(char ch) {
    if (door.baud == 0)
        return;
    send_chars(&ch, 1);
    time_check();
}

void door_puts(const char* text) {
    remote_puts(text);
    win_puts(text);
}

// The only text output that ticks in a local session too; on line the tick
// thus runs twice.
void door_putc(char ch) {
    remote_putc(ch);
    const char text[2] = {ch, '\0'};
    win_puts(text);
    time_check();
}

// A text longer than the buffer is cut to its first 317 characters; the
// result is still the length that the whole text would have had. The buffer
// is each call's own: the tick inside door_puts may write the time warning
// with door_printf before this text reaches the local window.
int door_printf(const char* fmt, ...) {
    char text[PRINTF_SIZE];
    std::va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (n < 0)
        text[0] = '\0';
    door_puts(text);
    return n;
}

// Colour numbers outside the tables show nothing.
void door_fg(std::int16_t colour) {
    if (colour < 0 || colour > 15)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%s%s", fg_codes[colour], door.bg_code);
    if (caller_has_ansi())
        remote_puts(text);
    local_stdout(text);
}

void door_bg(std::int16_t colour) {
    if (colour < 0 || colour > 7)
        return;
    std::snprintf(door.bg_code, sizeof door.bg_code, "%s", bg_codes[colour]);
    if (caller_has_ansi())
        remote_puts(door.bg_code);
    local_stdout(door.bg_code);
}

void door_cls() {
    if (door.baud != 0)
        send_text(door.ansi ? caller_clear_ansi : caller_clear_plain);
    local_stdout(local_clear);
    status_clear();
    // The status line just blanked is no longer the one last painted: the
    // tick paints it again at once, so the sysop never sees the new screen
    // without it.
    door.status_time = 0;
    time_check();
}
