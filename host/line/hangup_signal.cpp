// The SIGHUP handler.
#include "host/line/hangup_signal.h"

#include <signal.h>

#include <atomic>

namespace host {

namespace {
volatile sig_atomic_t hangup_seen = 0;
std::atomic<bool> installed{false};

void on_hangup(int) { hangup_seen = 1; }
}  // namespace

void watch_hangup_signal() {
    if (installed.exchange(true))
        return;
    struct sigaction sa = {};
    sa.sa_handler = on_hangup;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the idle wait wakes up at once
    sigaction(SIGHUP, &sa, nullptr);
}

bool hangup_signalled() { return hangup_seen != 0; }

}  // namespace host
