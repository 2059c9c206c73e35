// The kit's waits on the real clock: a door (the kit over the Linux host,
// on line over a socket pair, headless) runs in a child process while this
// process plays the caller. The bounds are loose enough for a loaded
// machine; the exact figures are the benchmark's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "kit/door.h"
#include "kit/keys.h"
#include "kit/output.h"
#include "kit/supervise.h"
#include "tests/door_process.h"
#include "tests/kit_session.h"

namespace {

double seconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void sleep_ms(int ms) { poll(nullptr, 0, ms); }

// What a door in the child measured.
struct Figures {
    double longest = 0;   // the longest of its waits, seconds
    double shortest = 1e9;
    double latest = 0;    // how long after its clock second a wait ended
    double cpu = 0;       // the process's CPU time over the waits, seconds
    int key = -1;
};

// A door in a child process. `body` runs after door_init; what it returns
// comes back through a pipe.
class ChildDoor {
public:
    explicit ChildDoor(Figures (*body)()) {
        dir_.write("DOOR.SYS", e2e::door_sys());
        int pair[2], pipe_fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || pipe(pipe_fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(pair[0]);  // the caller's hang-up must reach the door
            ::close(pipe_fds[0]);
            run_child(body, pair[1], pipe_fds[1]);
        }
        ::close(pair[1]);
        ::close(pipe_fds[1]);
        caller_ = pair[0];
        figures_ = pipe_fds[0];
    }

    ~ChildDoor() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (caller_ >= 0)
            ::close(caller_);
        if (figures_ >= 0)
            ::close(figures_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(caller_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits until the door has cleared the caller's screen, which door_init
    // does: its key waits are about to begin.
    bool ready() {
        pollfd p = {caller_, POLLIN, 0};
        char bytes[256];
        return poll(&p, 1, 10'000) == 1 && ::read(caller_, bytes, sizeof bytes) > 0;
    }
    // Waits until the door has sent `text`, reading all it sends meanwhile.
    bool sent(const std::string& text) {
        std::string got;
        pollfd p = {caller_, POLLIN, 0};
        char bytes[256];
        while (got.find(text) == std::string::npos) {
            ssize_t n = poll(&p, 1, 10'000) == 1 ? ::read(caller_, bytes, sizeof bytes) : 0;
            if (n <= 0)
                return false;
            got.append(bytes, static_cast<std::size_t>(n));
        }
        return true;
    }
    void hang_up() {
        ::close(caller_);
        caller_ = -1;
    }

    // What the body measured; false when the door ended without a word.
    bool figures(Figures* f) {
        pollfd p = {figures_, POLLIN, 0};
        return poll(&p, 1, 30'000) == 1 && ::read(figures_, f, sizeof *f) == sizeof *f;
    }
    // The exit code, or -1 when the door did not end within `ms`.
    int exit_code(int ms) {
        for (int waited = 0; waited <= ms; waited += 10) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            sleep_ms(10);
        }
        return -1;
    }

private:
    [[noreturn]] void run_child(Figures (*body)(), int line, int out) {
        if (chdir(dir_.path().c_str()) != 0)
            _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::string com1 = "fd:" + std::to_string(line);
        setenv("TANDREL_COM1", com1.c_str(), 1);
        kittest::reset_kit();
        host_start();
        door_init("DOOR.SYS");
        Figures f = body();
        if (::write(out, &f, sizeof f) != sizeof f)
            _exit(126);
        _exit(0);
    }

    e2e::TempDir dir_;
    pid_t pid_ = -1;
    int caller_ = -1;
    int figures_ = -1;
};

// Five door_delay(2) with a caller's byte waiting unread all the while.
Figures delays_with_input_waiting() {
    Figures f;
    for (int i = 0; i < 500 && !door_keypressed(); ++i)
        sleep_ms(10);  // the caller's byte is on its way
    f.key = door_keypressed();
    double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < 5; ++i) {
        std::time_t start = time(nullptr);
        double begun = seconds(CLOCK_MONOTONIC);
        door_delay(2);
        double took = seconds(CLOCK_MONOTONIC) - begun;
        f.longest = std::max(f.longest, took);
        f.shortest = std::min(f.shortest, took);
        f.latest = std::max(f.latest, seconds(CLOCK_REALTIME) - static_cast<double>(start + 2));
    }
    f.cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    return f;
}

TEST(RealClock, DelaysKeepTheirSecondsAndDoNotSpinOnWaitingInput) {
    ChildDoor door(delays_with_input_waiting);
    ASSERT_TRUE(door.started());
    door.send("x");
    Figures f;
    ASSERT_TRUE(door.figures(&f));
    EXPECT_EQ(f.key, 1);             // the byte was there all along
    EXPECT_GE(f.shortest, 0.95);     // between seconds - 1 (as time() turns) ...
    EXPECT_LE(f.longest, 2.3);       // ... and seconds
    EXPECT_LT(f.latest, 0.25);       // not a second late
    EXPECT_LT(f.cpu, 0.05);          // asleep, not spinning
}

// Twenty steps of 5 ms of the door's own work, a key check after each.
Figures working_loop() {
    Figures f;
    double begun = seconds(CLOCK_MONOTONIC);
    for (int i = 0; i < 20; ++i) {
        double until = seconds(CLOCK_MONOTONIC) + 0.005;
        while (seconds(CLOCK_MONOTONIC) < until) {
        }
        door_keypressed();
    }
    f.longest = seconds(CLOCK_MONOTONIC) - begun;
    return f;
}

TEST(RealClock, KeyChecksDoNotStallAWorkingDoor) {
    ChildDoor door(working_loop);
    ASSERT_TRUE(door.started());
    Figures f;
    ASSERT_TRUE(door.figures(&f));
    EXPECT_LT(f.longest, 1.5);  // 0.1 s of work; a stalled check costs up to a second
}

// Twenty lines to the caller alone, a key check after each.
Figures lines_to_the_caller() {
    Figures f;
    double begun = seconds(CLOCK_MONOTONIC);
    for (int i = 0; i < 20; ++i) {
        remote_puts("one more line for the caller\r\n");
        door_keypressed();
    }
    f.longest = seconds(CLOCK_MONOTONIC) - begun;
    return f;
}

// Output to the caller is the door's work as much as output to the screen.
TEST(RealClock, KeyChecksBetweenLinesToTheCallerDoNotStall) {
    ChildDoor door(lines_to_the_caller);
    ASSERT_TRUE(door.started());
    Figures f;
    ASSERT_TRUE(door.figures(&f));
    EXPECT_LT(f.longest, 5.0);  // no time of its own; a stalled check costs up to a second
}

// A door_delay that begins as the clock's second turns, so that its sleep
// lasts the whole second, with a mark sent to the caller as it begins; then
// one key check.
Figures delay_then_key_check() {
    Figures f;
    for (std::time_t start = time(nullptr); time(nullptr) == start;)
        sleep_ms(1);
    remote_puts("<delay>");
    door_delay(1);
    f.key = door_keypressed();
    return f;
}

// The delay's sleep watches the line only for a hang-up: a key the caller
// types meanwhile is there for the check after it. (A key that came before
// the delay's own look at the line would be there either way, and one that
// came after the delay would prove nothing: the key comes 200 ms into its
// second.)
TEST(RealClock, AKeyTypedDuringADelayIsSeenByTheNextCheck) {
    ChildDoor door(delay_then_key_check);
    ASSERT_TRUE(door.started());
    ASSERT_TRUE(door.sent("<delay>"));
    sleep_ms(200);  // past the delay's look at the line, well before its end
    door.send("x");
    Figures f;
    ASSERT_TRUE(door.figures(&f));
    EXPECT_EQ(f.key, 1);
}

Figures key_after_lone_escapes() {
    Figures f;
    double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    f.key = door_getkey();
    f.cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    return f;
}

// Each lone ESC is followed by a wait of up to one timer tick for the rest
// of its sequence; the door sleeps through it.
TEST(RealClock, TheWaitAfterALoneEscapeSleeps) {
    ChildDoor door(key_after_lone_escapes);
    ASSERT_TRUE(door.started());
    ASSERT_TRUE(door.ready());
    for (int i = 0; i < 20; ++i) {
        door.send("\x1b");
        sleep_ms(50);
    }
    sleep_ms(200);  // past the last wait: a byte within it would be taken
    door.send("z");
    Figures f;
    ASSERT_TRUE(door.figures(&f));
    EXPECT_EQ(f.key, 'z');
    EXPECT_LT(f.cpu, 0.05);  // a second of lone escapes
}

void on_signal(int) {}

// A door with a sysop's view catches SIGWINCH; the carrier's grace second
// must last through it.
Figures wait_with_resizes_caught() {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigaction(SIGWINCH, &action, nullptr);
    door_getkey();
    return Figures{};
}

TEST(RealClock, TheCarriersGraceLastsItsSecondThroughSignals) {
    ChildDoor door(wait_with_resizes_caught);
    ASSERT_TRUE(door.started());
    ASSERT_TRUE(door.ready());
    sleep_ms(100);
    double gone = seconds(CLOCK_MONOTONIC);
    door.hang_up();
    int code = -1;
    while (code < 0 && seconds(CLOCK_MONOTONIC) - gone < 10) {
        kill(door.pid(), SIGWINCH);
        code = door.exit_code(20);
    }
    EXPECT_EQ(code, EXIT_LOST_CARRIER);
    EXPECT_GE(seconds(CLOCK_MONOTONIC) - gone, 0.95);
}

}  // namespace
