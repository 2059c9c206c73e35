// The Linux host.
#include "host/linux_host.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/line/hangup_signal.h"
#include "host/line/line_report.h"
#include "host/line/lines.h"
#include "host/spy/spy_folder.h"
#include "pc/machine.h"
#include "pc/session_facts.h"

namespace host {

namespace {
// What a start-up failure may write before the console knows where to go.
constexpr std::size_t early_out_limit = 64 * 1024;
// How long the last output may take to leave at exit, for a caller who is
// still reading (one who has stopped is given two seconds): enough for a
// full driver buffer at a few kilobytes a second.
constexpr int exit_flush_ms = 30000;
}  // namespace

namespace {

std::int64_t clock_ns(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// time() reads the kernel's coarse clock, which shows a new second only at
// the first scheduler tick after the precise clock has turned: a few
// milliseconds later, more when ticks are skipped. Waking on the precise
// second would find time() in the old one. The length of that tick:
std::int64_t coarse_tick_ns() {
    static const std::int64_t tick = [] {
        timespec res;
        if (clock_getres(CLOCK_REALTIME_COARSE, &res) != 0)
            return std::int64_t{10'000'000};
        return std::max<std::int64_t>(res.tv_nsec, 1'000'000);
    }();
    return tick;
}

}  // namespace

std::time_t LinuxHost::time_now() { return ::time(nullptr); }

std::uint64_t LinuxHost::monotonic_ms() {
    return static_cast<std::uint64_t>(clock_ns(CLOCK_MONOTONIC) / 1'000'000);
}

std::uint64_t LinuxHost::monotonic_us() {
    return static_cast<std::uint64_t>(clock_ns(CLOCK_MONOTONIC) / 1000);
}

// The carrier's grace second lasts its whole second even when signals
// arrive (a terminal resize sends one).
void LinuxHost::sleep_seconds(unsigned seconds) {
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += seconds;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Sleeps in poll on the caller lines (for their bytes, or only for their
// hang-ups) and, when keys are watched, the sysop's keyboard and the spy's
// viewers, to the earliest deadline. A wait for a clock second ends once
// time() shows it.
bool LinuxHost::wait(const pc::Wait& what) {
    start_spy();
    start_sysop(false);
    sysop_.going_idle(monotonic_ms());
    spy_.publish(monotonic_ms());
    constexpr int most = pc::Fossil::port_count + 1 + SpyServer::max_poll_fds;
    int descriptors[most];
    int n = pc::machine().fossil.poll_fds(descriptors, pc::Fossil::port_count);
    pollfd fds[most];
    for (int i = 0; i < n; ++i)
        fds[i] = {descriptors[i], static_cast<short>(what.caller_bytes ? POLLIN : POLLRDHUP), 0};
    if (what.keys && sysop_.key_fd() >= 0)
        fds[n++] = {sysop_.key_fd(), POLLIN, 0};
    int spy_first = n;
    if (what.keys)
        n += spy_.poll_fds(fds + n);
    bool quiet = false;  // a poll has run out its time
    for (;;) {
        std::int64_t ns = wait_ns(what);
        if (ns == 0)
            break;
        timespec timeout = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        quiet = ::ppoll(fds, static_cast<nfds_t>(n), ns < 0 ? nullptr : &timeout, nullptr) == 0;
        if (!quiet)
            break;  // input, a hang-up, or a signal
    }
    if (what.keys)
        spy_.after_wait(fds + spy_first, n - spy_first, monotonic_ms(), time_now());
    // A hang-up signal that came before the poll woke nobody: only reading
    // the line finds it.
    return quiet && !hangup_signalled();
}

// Nanoseconds to the wait's earliest deadline: 0 once one has come, -1 when
// there is none.
std::int64_t LinuxHost::wait_ns(const pc::Wait& what) {
    std::int64_t ns = -1;
    auto limit = [&ns](std::int64_t n) {
        n = std::max<std::int64_t>(n, 0);
        if (ns < 0 || n < ns)
            ns = n;
    };
    if (what.until_ms != 0)
        limit(static_cast<std::int64_t>(what.until_ms) * 1'000'000 - clock_ns(CLOCK_MONOTONIC));
    if (what.second != 0) {
        // A tick and a half past the precise second, time() has turned as a
        // rule; when it has not, look again every half tick.
        std::int64_t tick = coarse_tick_ns();
        if (::time(nullptr) >= what.second)
            return 0;
        std::int64_t turned = static_cast<std::int64_t>(what.second) * 1'000'000'000 + tick * 3 / 2;
        limit(std::max(turned - clock_ns(CLOCK_REALTIME), tick / 2));
    }
    if (what.keys) {
        int escape = sysop_.wait_limit_ms(monotonic_ms());
        if (escape >= 0)
            limit(std::int64_t{escape} * 1'000'000);
    }
    return ns;
}

void LinuxHost::poll_keyboard() {
    start_spy();
    start_sysop(false);
    sysop_.poll_keys(monotonic_ms());
    spy_.poll_keys();
}

void LinuxHost::screen_touched() {
    start_spy();
    if (sysop_started_)
        sysop_.screen_touched(monotonic_ms());
    spy_.screen_touched(monotonic_ms(), time_now());
}

void LinuxHost::stdout_written(const char* text, std::size_t n) {
    if (sysop_started_)
        sysop_.stdout_written(text, n);
    else if (early_out_.size() + n <= early_out_limit)
        early_out_.append(text, n);
}

// Before the console has started, a line end in the kept output marks the
// move: the log copy treats it the same way.
void LinuxHost::stdout_moved() {
    if (sysop_started_)
        sysop_.stdout_moved();
    else if (early_out_.size() < early_out_limit)
        early_out_ += '\n';
}

std::size_t LinuxHost::describe_line(int port, int handle, bool problems, char* out, std::size_t size) {
    return host::describe_line(port, handle, problems, out, size);
}

void LinuxHost::close_files() { std::fflush(nullptr); }

void LinuxHost::exit(int code) { std::exit(code); }

// From inside an exit handler: the C library's exit may not run again, so
// give everything back here and leave at once.
void LinuxHost::exit_now(int code) {
    finish(code);
    std::fflush(nullptr);
    ::_exit(code);
}

// What the driver took reaches the caller before the process ends. A run
// that ends before its first key wait has shown nothing worth a screen:
// what it wrote goes to the log as in a headless run.
void LinuxHost::finish(int code) {
    pc::machine().fossil.flush(exit_flush_ms);
    start_sysop(true);
    sysop_.finish();
    restore_terminals();
    spy_.finish({false, code});
}

// The sysop's console starts at the first key wait, once start-up has
// settled whether standard input and output are the caller's line (a
// local session never opens its port, and the terminal is then the
// sysop's). A terminal that reaches the caller by any descriptor is the
// caller's: no screen of the sysop's and no hot keys there.
void LinuxHost::start_sysop(bool headless) {
    if (sysop_started_)
        return;
    sysop_started_ = true;
    bool stdio_is_line = headless || line_reaches(0) || line_reaches(1);
    sysop_.start(SysopConsole::config_from_environment(stdio_is_line), pc::machine().video,
                 pc::machine().keyboard);
    if (!early_out_.empty())
        sysop_.stdout_written(early_out_.data(), early_out_.size());
    early_out_.clear();
    early_out_.shrink_to_fit();
}

}  // namespace host

namespace host {

// The spy starts with the door's first text, inside door_init, once the
// drop file has said who is on line; a message about it goes to the log
// before the sysop's screen opens. It is off with TANDREL_SPY=off.
void LinuxHost::start_spy() {
    if (spy_started_)
        return;
    spy_started_ = true;
    std::string why;
    if (!spy_enabled(std::getenv("TANDREL_SPY"), why)) {
        if (!why.empty())
            std::fprintf(stderr, "tandrel: %s\n", why.c_str());
        return;
    }
    std::string folder = spy_folder_path();
    if (!spy_folder_usable(folder, geteuid(), true, why) ||
        !spy_.start(folder, geteuid(), pc::published_session(), pc::machine().video,
                    pc::machine().keyboard, why))
        std::fprintf(stderr, "tandrel: no spy socket: %s\n", why.c_str());
}

}  // namespace host
