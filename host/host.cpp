// Start-up and give-back of the Linux host.
#include "host/host.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "host/lines.h"
#include "host/linux_host.h"
#include "host/spy_server.h"
#include "host/terminal_modes.h"
#include "pc/machine.h"

namespace {

// Both live until the process ends; the exit handler below gives back what
// they hold, so neither is ever destroyed.
host::LinuxHost* linux_host;
pc::Machine* machine;

// Run at exit with the process's exit code (on_exit rather than atexit, so
// that a viewer can be told it).
void give_back(int code, void*) { linux_host->finish(code); }

// SIGTERM, and SIGHUP before a caller line watches for it: the terminals
// are given back and the signal then ends the process as it would have.
void end_by_signal(int sig) {
    host::SysopConsole::emergency_restore();
    host::SpyServer::emergency_end(sig);
    host::restore_terminals();
    signal(sig, SIG_DFL);
    raise(sig);
}

void catch_signal(int sig) {
    struct sigaction action = {};
    action.sa_handler = end_by_signal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

void host_start() {
    signal(SIGPIPE, SIG_IGN);  // a closed socket is a lost carrier, not a death
    catch_signal(SIGTERM);
    catch_signal(SIGHUP);  // a caller line on a terminal takes it over
    linux_host = new host::LinuxHost;
    machine = new pc::Machine(*linux_host);

    char error[256];
    if (!host::attach_lines(machine->fossil, error, sizeof error)) {
        std::fprintf(stderr, "tandrel: %s\n", error);
        std::exit(104);
    }
    on_exit(give_back, nullptr);
}
