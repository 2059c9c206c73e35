// Start-up and give-back of the Linux host.
#include "host/host.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "host/line/lines.h"
#include "host/linux_host.h"
#include "host/spy/spy_server.h"
#include "host/line/terminal_modes.h"
#include "pc/machine.h"

namespace {

// Both live until the process ends; the exit handler below gives back what
// they hold, so neither is ever destroyed.
host::LinuxHost* linux_host;
pc::Machine* machine;

// Run at exit with the process's exit code (on_exit rather than atexit, so
// that a viewer can be told it).
void give_back(int code, void*) { linux_host->finish(code); }

// Signals that end the door: SIGTERM and SIGHUP (before a caller line
// watches for it), and the crashes and aborts. What the door had before
// each is kept, so that after the terminals are given back the signal acts
// as it would have (the default action, or a sanitizer's report).
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int ending_count = sizeof ending_signals / sizeof ending_signals[0];
struct sigaction before[ending_count];

// Async-signal-safe: terminal modes and plain writes only.
void end_by_signal(int sig) {
    host::SysopConsole::emergency_restore();
    host::SpyServer::emergency_end(sig);
    host::restore_terminals();
    for (int i = 0; i < ending_count; ++i)
        if (ending_signals[i] == sig)
            sigaction(sig, &before[i], nullptr);
    raise(sig);
}

void catch_ending_signals() {
    struct sigaction action = {};
    action.sa_handler = end_by_signal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < ending_count; ++i)
        sigaction(ending_signals[i], &action, &before[i]);
}

}  // namespace

void host_start() {
    signal(SIGPIPE, SIG_IGN);  // a closed socket is a lost carrier, not a death
    catch_ending_signals();  // a caller line on a terminal takes SIGHUP over
    linux_host = new host::LinuxHost;
    machine = new pc::Machine(*linux_host);

    char error[256];
    if (!host::attach_lines(machine->fossil, error, sizeof error)) {
        std::fprintf(stderr, "tandrel: %s\n", error);
        std::exit(104);
    }
    on_exit(give_back, nullptr);
}
