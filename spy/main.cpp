// tandrel-spy: lists the running doors of this user, or attaches to one to
// watch and steer it from this terminal.
//
//   tandrel-spy              the running doors
//   tandrel-spy NODE [PID]   attach to the door on NODE (PID when several)
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/spy/spy_folder.h"
#include "host/spy/spy_protocol.h"
#include "spy/door_link.h"
#include "spy/door_list.h"
#include "spy/viewer.h"

namespace {

constexpr const char* usage =
    "usage: tandrel-spy              list the running doors\n"
    "       tandrel-spy NODE [PID]   watch and steer the door on NODE\n"
    "While attached, the keys typed reach the door as the sysop's own\n"
    "(Alt-X, Alt-H, Alt-=, Alt--, typing); Ctrl-] detaches and the door goes on.\n";

int fail(const std::string& text) {
    std::fprintf(stderr, "tandrel-spy: %s\n", text.c_str());
    return 1;
}

bool number(const char* text, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return *text && *end == '\0' && errno == 0 && value >= 0;
}

void end_by_signal(int sig) {
    spy_tool::view_emergency_restore();
    signal(sig, SIG_DFL);
    raise(sig);
}

void catch_signals() {
    signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        struct sigaction action = {};
        action.sa_handler = end_by_signal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

// The folder, checked as the door checks it. Root may look into another
// user's (with XDG_RUNTIME_DIR or TMPDIR pointing there), still refusing
// one that others may write to.
bool usable_folder(std::string& folder, std::string& error) {
    folder = host::spy_folder_path();
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0)
        return true;  // no door has run yet
    uid_t owner = geteuid() == 0 ? st.st_uid : geteuid();
    return host::spy_folder_usable(folder, owner, false, error);
}

int list(const std::string& folder) {
    std::vector<spy_tool::DoorEntry> doors;
    std::string error;
    if (!spy_tool::list_doors(folder, doors, error))
        return fail(error);
    if (doors.empty()) {
        std::printf("No doors are running (none has a socket in %s).\n", folder.c_str());
        return 0;
    }
    std::fputs(spy_tool::door_table(doors).c_str(), stdout);
    return 0;
}

int attach(const std::string& folder, long node, long pid) {
    std::vector<spy_tool::DoorEntry> doors;
    std::string error;
    if (!spy_tool::list_doors(folder, doors, error))
        return fail(error);
    std::vector<spy_tool::DoorEntry> found;
    for (const auto& d : doors)
        if (d.node == node && (pid < 0 || d.pid == pid))
            found.push_back(d);
    if (found.empty())
        return fail("no door is running on node " + std::to_string(node) +
                    (pid < 0 ? "" : " as process " + std::to_string(pid)));
    if (found.size() > 1) {
        std::fputs(spy_tool::door_table(found).c_str(), stderr);
        return fail("several doors run on node " + std::to_string(node) +
                    ": name one by its process, as in tandrel-spy " + std::to_string(node) + " " +
                    std::to_string(found[0].pid));
    }
    int fd = spy_tool::connect_door(found[0].path, error);
    if (fd < 0)
        return fail(error);
    std::uint8_t hello[host::spy::facts_size + 128];
    long n = spy_tool::read_message(fd, hello, sizeof hello, spy_tool::answer_timeout_ms);
    host::spy::Facts facts;
    if (n > 0 && hello[0] == host::spy::refused_kind)
        return fail("the door refused: " + spy_tool::refusal_text(hello, static_cast<std::size_t>(n)));
    if (n <= 0 || !host::spy::decode_facts(hello, static_cast<std::size_t>(n), facts))
        return fail("the door on node " + std::to_string(node) + " did not answer");
    spy_tool::ViewResult result = spy_tool::view_door(fd);
    close(fd);
    std::printf("tandrel-spy: node %ld (process %d): %s\n", node, static_cast<int>(found[0].pid),
                result.message.c_str());
    return result.how == spy_tool::ViewEnd::lost ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    catch_signals();
    long node = -1, pid = -1;
    if (argc > 3 || (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::fputs(usage, argc > 3 ? stderr : stdout);
        return argc > 3 ? 2 : 0;
    }
    if ((argc > 1 && !number(argv[1], node)) || (argc > 2 && !number(argv[2], pid))) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string folder, error;
    if (!usable_folder(folder, error))
        return fail(error);
    return argc == 1 ? list(folder) : attach(folder, node, pid);
}
