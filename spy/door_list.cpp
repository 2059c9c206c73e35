// Listing the running doors.
#include "spy/door_list.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/cp437.h"
#include "host/spy/spy_folder.h"
#include "spy/door_link.h"

namespace spy_tool {

namespace {

void ask_facts(DoorEntry& entry) {
    std::string error;
    bool gone = false;
    int fd = connect_door(entry.path, error, &gone);
    if (fd < 0) {
        // Nothing listens and the process is gone: its door died without
        // removing the socket. (A door that is starting binds before it
        // listens, so a refusal alone does not say it is dead.)
        if (gone && ::kill(entry.pid, 0) != 0 && errno == ESRCH)
            ::unlink(entry.path.c_str());
        return;
    }
    std::uint8_t message[host::spy::facts_size];
    long n = read_message(fd, message, sizeof message, answer_timeout_ms);
    entry.answered = n > 0 && host::spy::decode_facts(message, static_cast<std::size_t>(n), entry.facts);
    ::close(fd);
}

// A CP437 text as UTF-8, cut or padded to `width` characters.
std::string column(const char* text, std::size_t width) {
    std::string out;
    std::size_t shown = 0;
    for (; *text && shown < width; ++text, ++shown) {
        char utf8[4];
        out.append(utf8, host::cp437_to_utf8(static_cast<std::uint8_t>(*text), utf8));
    }
    out.append(width - shown, ' ');
    return out;
}

}  // namespace

bool list_doors(const std::string& folder, std::vector<DoorEntry>& doors, std::string& error) {
    doors.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (errno == ENOENT)
            return true;
        error = "could not read " + folder + ": " + std::strerror(errno);
        return false;
    }
    while (dirent* d = ::readdir(dir)) {
        DoorEntry entry;
        if (!host::parse_spy_socket_name(d->d_name, entry.node, entry.pid))
            continue;
        entry.path = folder + "/" + d->d_name;
        struct stat st;
        if (::lstat(entry.path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        doors.push_back(entry);
    }
    ::closedir(dir);
    std::sort(doors.begin(), doors.end(), [](const DoorEntry& a, const DoorEntry& b) {
        return a.node != b.node ? a.node < b.node : a.pid < b.pid;
    });
    for (DoorEntry& entry : doors)
        ask_facts(entry);
    // A socket that refused the connection was a dead door's: gone now.
    doors.erase(std::remove_if(doors.begin(), doors.end(),
                               [](const DoorEntry& e) { return ::access(e.path.c_str(), F_OK) != 0; }),
                doors.end());
    return true;
}

std::string door_table(const std::vector<DoorEntry>& doors) {
    std::string out = "NODE  PROCESS  CALLER                    DOOR                      MINUTES  LINE\n";
    for (const DoorEntry& e : doors) {
        char head[32];
        std::snprintf(head, sizeof head, "%4d  %7d  ", e.node, static_cast<int>(e.pid));
        out += head;
        if (!e.answered) {
            out += "(not answering)\n";
            continue;
        }
        char tail[32];
        std::snprintf(tail, sizeof tail, "  %7d  %s\n", static_cast<int>(e.facts.minutes_left),
                      e.facts.on_line ? "on line" : "local");
        out += column(e.facts.caller_name, 24) + "  " + column(e.facts.program_name, 24) + tail;
    }
    return out;
}

}  // namespace spy_tool
