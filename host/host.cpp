// Start-up and give-back of the Linux host.
#include "host/host.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/linux_host.h"
#include "host/lines.h"
#include "pc/machine.h"

namespace {

// Both live until the process ends; the exit handler below gives back what
// they hold, so neither is ever destroyed.
host::LinuxHost* linux_host;
pc::Machine* machine;

void give_back() { linux_host->finish(); }

// SIGTERM, and SIGHUP with no caller line to hang up: the terminal is given
// back and the signal then ends the process as it would have.
void end_by_signal(int sig) {
    host::SysopConsole::emergency_restore();
    restore_lines_from_signal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// SIGHUP on a line: the caller has gone, which the carrier watch reports.
void hang_up(int sig) {
    if (!lines_hang_up_from_signal())
        end_by_signal(sig);
}

void catch_signal(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

void host_start() {
    signal(SIGPIPE, SIG_IGN);  // a closed socket is a lost carrier, not a death
    linux_host = new host::LinuxHost;
    machine = new pc::Machine(*linux_host);

    char error[256];
    bool stdio_is_caller_line = false;
    if (!attach_lines(machine->fossil, &stdio_is_caller_line, error, sizeof error)) {
        std::fprintf(stderr, "tandrel: %s\n", error);
        std::exit(104);
    }
    linux_host->sysop.start(host::SysopConsole::config_from_environment(stdio_is_caller_line),
                            machine->video, machine->keyboard);
    std::atexit(give_back);
    catch_signal(SIGTERM, end_by_signal);
    catch_signal(SIGHUP, hang_up);
}
