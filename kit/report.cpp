// The door's report to the sysop, built in one buffer.
#include "kit/report.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "pc/crt.h"
#include "pc/files.h"
#include "pc/text_out.h"

namespace {

constexpr std::size_t kReportSize = 8192;
constexpr std::size_t kLineBlock = 2048;  // what the host says of the line

// The report as it grows; never past its end.

// Bytes a drop file may hold, shown so that none acts on the sysop's
// terminal: control characters as ^A ... ^_ and ^?.
const char* shown(const char* text) {
    static char buf[2][160];
    static int next = 0;
    char* out = buf[next];
    next = 1 - next;
    std::size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n + 3 < sizeof buf[0]; ++p) {
        if (*p < 0x20 || *p == 0x7F) {
            out[n++] = '^';
            out[n++] = static_cast<char>(*p == 0x7F ? '?' : *p + '@');
        } else {
            out[n++] = static_cast<char>(*p);
        }
    }
    out[n] = '\0';
    return out;
}

bool has_control(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return true;
    return false;
}

void add_drop_file(pc::TextOut& t, const char* path) {
    pc::text_add(t, "Drop file\n");
    if (drop_file.layout == DROP_NONE) {
        char sought[600];
        drop_file_sought(path, sought, sizeof sought);
        if (drop_file.refusal[0])
            pc::text_add(t, "  %s\n", shown(drop_file.refusal));
        pc::text_add(t, "  None read. %s\n", shown(sought));
        return;
    }
    pc::text_add(t, "  %s, read as %s\n", shown(drop_file.path), drop_layout_name(drop_file.layout));
    if (drop_file.writer[0])
        pc::text_add(t, "  Written by %s\n", shown(drop_file.writer));
    for (unsigned bit = 1; bit <= 0x8000; bit <<= 1)
        if (drop_file.quirks & bit)
            pc::text_add(t, "  Mended: %s\n", drop_quirk_text(static_cast<DropQuirk>(bit)));
}

void add_session(pc::TextOut& t, std::time_t now) {
    pc::text_add(t, "\nWhat it says\n");
    pc::text_add(t, "  Caller          %s", shown(door.caller_name));
    pc::text_add(t, " (first name \"%s\"", shown(door.first_name));
    pc::text_add(t, ", alias \"%s\")\n", shown(door.alias));
    pc::text_add(t, "  Location        %s\n", shown(door.location));
    pc::text_add(t, "  Phones          home %s", shown(door.home_phone));
    pc::text_add(t, ", data %s\n", shown(door.data_phone));
    pc::text_add(t, "  Birth date      %s\n", shown(door.birth_date));
    pc::text_add(t, "  Security        %d\n", door.security);
    pc::text_add(t, "  Files           %ld up, %ld down\n", static_cast<long>(door.uploads), static_cast<long>(door.downloads));
    pc::text_add(t, "  Time left       %ld minutes\n", static_cast<long>((door.time_end - now) / 60));
    pc::text_add(t, "  ANSI            %s\n", door.ansi ? "yes" : "no");
    pc::text_add(t, "  Page length     %u lines\n", door.page_len);
    pc::text_add(t, "  Node            %u\n", door.node);
    pc::text_add(t, "  BBS             %s", shown(door.bbs_name));
    pc::text_add(t, ", sysop %s\n", shown(door.sysop_name));
    if (door.baud == 0)
        pc::text_add(t, "  Session         local: the caller is at the BBS's own keyboard\n");
    else
        pc::text_add(t, "  Session         on line at %lu bps, COM%u\n", static_cast<unsigned long>(door.baud),
            door.com_port + 1u);
    if (door.comm_handle >= 0)
        pc::text_add(t, "  Caller's socket descriptor %ld\n", static_cast<long>(door.comm_handle));
    pc::text_add(t, "  Character set   %s\n", door.caller_charset[0] ? shown(door.caller_charset) : "not named");
    if (door.caller_cols || door.caller_rows)
        pc::text_add(t, "  Screen          %u x %u\n", door.caller_cols, door.caller_rows);
    else
        pc::text_add(t, "  Screen          unknown\n");
}

void add_line(pc::TextOut& t) {
    char block[kLineBlock];
    pc::text_add(t, "\nThe caller's line\n");
    if (pc::describe_line(door.com_port, door.comm_handle, false, block, sizeof block) > 0)
        pc::text_add(t, "%s", block);
    else
        pc::text_add(t, "  Nothing is known of it here.\n");
}

bool charset_sent(const char* name) {
    const char* known[] = {"", "IBM437", "CP437", "437", "csPC8CodePage437", "UTF-8", "UTF8", "US-ASCII", "ASCII"};
    for (const char* k : known)
        if (strcasecmp(name, k) == 0)
            return true;
    return false;
}

// What looks wrong; each item a line starting with "  - ".
void add_problems(pc::TextOut& t, std::time_t now) {
    std::size_t start = t.len;
    pc::text_add(t, "\nWhat looks wrong\n");
    std::size_t items = t.len;
    if (drop_file.layout == DROP_NONE)
        pc::text_add(t, "  - No drop file could be read: the door ends at once with 101.\n");
    if (drop_file.layout != DROP_NONE && door.time_end <= now)
        pc::text_add(t, "  - The caller's time is already over: the door ends at once with 103.\n");
    if (drop_file.local_mark[0] && drop_file.rate_written > 0) {
        pc::text_add(t, "  - The drop file says the caller is at the BBS's own keyboard (%s) but gives a rate of %lu:",
            drop_file.local_mark, static_cast<unsigned long>(drop_file.rate_written));
        if (door.baud == 0)
            pc::text_add(t, " the door runs a local session, with the sysop's screen and keys. If a caller is on line, "
                   "the BBS wrote the wrong thing.\n");
        else
            pc::text_add(t, " the door takes it as a caller on line.\n");
    }
    if (has_control(door.caller_name) || has_control(door.alias) || has_control(door.location))
        pc::text_add(t, "  - The caller's name, alias or location holds control characters (shown as ^): the BBS "
               "writes them unchecked, and they reach the door's screens.\n");
    if (!charset_sent(door.caller_charset))
        pc::text_add(t, "  - The drop file asks for %s, which the door does not send: it sends CP437.\n",
            shown(door.caller_charset));
    char block[kLineBlock];
    if (pc::describe_line(door.com_port, door.comm_handle, true, block, sizeof block) > 0)
        pc::text_add(t, "%s", block);
    if (t.len == items) {
        t.len = start;
        t.out[t.len] = '\0';
        pc::text_add(t, "\nNothing looks wrong.\n");
    }
}

}  // namespace

std::size_t door_report(const char* path, char* out, std::size_t size) {
    if (size == 0)
        return 0;
    pc::TextOut t{out, size};
    out[0] = '\0';
    std::time_t now = pc::time_now();
    pc::text_add(t, "Tandrel report for %s on node %u\n\n", door.program_name[0] ? shown(door.program_name) : "a door",
        door.node);
    add_drop_file(t, path);
    if (drop_file.layout != DROP_NONE)
        add_session(t, now);
    add_line(t);
    add_problems(t, now);
    return t.len;
}

void door_report_if_asked(const char* path) {
    const char* name = std::getenv("TANDREL_REPORT");
    if (!name || !*name)
        return;
    static char report[kReportSize];
    std::size_t n = door_report(path, report, sizeof report);
    std::FILE* file = pc::open_for_appending(name);
    if (!file)
        return;
    std::fwrite(report, 1, n, file);
    std::fputs("\n", file);
    std::fclose(file);
}
