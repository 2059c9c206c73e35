// The spy sockets' folder and names.
#include "host/spy/spy_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

bool absolute(const char* path) { return path && path[0] == '/'; }

// Reads the decimal number at `text`, advancing it; false when there is
// none or it is too big to be a node or a process.
bool read_number(const char*& text, long& value) {
    if (*text < '0' || *text > '9')
        return false;
    value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > 0x7FFFFFFF)
            return false;
    }
    return true;
}

}  // namespace

std::string spy_folder_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (absolute(runtime))
        return std::string(runtime) + "/tandrel";
    const char* tmp = std::getenv("TMPDIR");
    std::string base = absolute(tmp) ? tmp : "/tmp";
    return base + "/tandrel-" + std::to_string(geteuid());
}

bool spy_folder_usable(const std::string& path, uid_t owner, bool create, std::string& error) {
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "could not make the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // lstat: a symbolic link put in the folder's place is refused, not followed.
    if (::lstat(path.c_str(), &st) != 0) {
        error = "no folder " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    if (st.st_uid != owner) {
        error = "the folder " + path + " belongs to another user";
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        error = "the folder " + path + " may be written by other users";
        return false;
    }
    return true;
}

std::string spy_socket_name(int node, pid_t pid) {
    return "node" + std::to_string(node) + "-" + std::to_string(pid) + ".sock";
}

bool parse_spy_socket_name(const char* name, int& node, pid_t& pid) {
    if (std::strncmp(name, "node", 4) != 0)
        return false;
    const char* p = name + 4;
    long n = 0, process = 0;
    if (!read_number(p, n) || *p++ != '-' || !read_number(p, process) || std::strcmp(p, ".sock") != 0)
        return false;
    node = static_cast<int>(n);
    pid = static_cast<pid_t>(process);
    return true;
}

bool spy_enabled(const char* setting, std::string& warning) {
    warning.clear();
    if (setting == nullptr || *setting == '\0' || std::strcmp(setting, "on") == 0)
        return true;
    if (std::strcmp(setting, "off") != 0)
        warning = std::string("TANDREL_SPY=") + setting + " is neither on nor off: the spy is off";
    return false;
}

}  // namespace host
