// The door's output to the caller, measured in the process that is the door:
//   throughput  door_puts and remote_puts of 4 MB of ANSI text in 1 KB
//               pieces, against write(2) of the same pieces, to a caller
//               that reads as fast as it can
//   slow        door_puts to a caller that reads 10 KB a second: the door's
//               CPU time per MB and as a share of one core
//   alloc       heap allocations of the kit in a session's worth of calls
//               after start-up
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/caller.h"
#include "bench/door_setup.h"
#include "bench/measure.h"
#include "bench/report.h"
#include "kit/door.h"
#include "kit/fossil.h"
#include "kit/keys.h"
#include "kit/lineinput.h"
#include "kit/local/screen.h"
#include "kit/local/window.h"
#include "kit/log.h"
#include "kit/output.h"
#include "kit/supervise.h"

namespace {

constexpr std::size_t piece_size = 1024;
constexpr std::size_t text_size = 4u << 20;
constexpr int wait_ms = 60000;

// 4 MB of coloured lines, cut into NUL-terminated 1 KB pieces.
std::vector<std::string> ansi_pieces() {
    static const char* const words[] = {"door", "caller", "modem", "sysop", "node",
                                        "carrier", "window", "status", "ansi", "line"};
    std::string text;
    text.reserve(text_size + 256);
    for (unsigned n = 0; text.size() < text_size; ++n) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "\x1b[%u;3%um", n % 2, 1 + n % 7);
        text += colour;
        for (unsigned w = 0; w < 9; ++w) {
            text += words[(n + w * 3) % 10];
            text += ' ';
        }
        text += "\x1b[0m\r\n";
    }
    text.resize(text_size);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += piece_size)
        pieces.push_back(text.substr(at, piece_size));
    return pieces;
}

double mb_per_s(std::size_t bytes, std::int64_t ns) { return static_cast<double>(bytes) / 1e6 / (static_cast<double>(ns) / 1e9); }

// Waits until the caller has had everything the door has sent so far.
std::uint64_t settle(bench::Drain& drain) {
    fossil_call(0x08, 0);  // the driver's output is empty
    std::uint64_t seen;
    do {
        seen = drain.bytes();
        bench::sleep_ms(50);
    } while (drain.bytes() != seen);
    return seen;
}

std::int64_t thread_cpu_ns() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t process_cpu_ns() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int throughput() {
    std::vector<std::string> pieces = ansi_pieces();
    bench::SocketPair raw_pair;
    bench::Drain raw_drain(raw_pair.caller);
    bench::SocketPair door_pair;
    bench::Drain door_drain(door_pair.caller);
    bench::InProcessDoor session(door_pair.door);
    std::uint64_t door_base = settle(door_drain);
    std::uint64_t raw_base = 0;

    const int rounds = static_cast<int>(bench::env_long("BENCH_ROUNDS", 5));
    std::int64_t best_raw = INT64_MAX, best_remote = INT64_MAX, best_door = INT64_MAX;
    std::int64_t remote_cpu = INT64_MAX, door_cpu = INT64_MAX;  // the door's thread alone
    // The whole door (its thread and the transmitter), and the writer of
    // the plain write(2) pieces: CPU time in each round, the best counts.
    std::int64_t raw_all = INT64_MAX, remote_all = INT64_MAX, door_all = INT64_MAX;
    auto door_side = [&] { return process_cpu_ns() - raw_drain.cpu_ns() - door_drain.cpu_ns(); };
    long remote_writes = 0;
    for (int round = 0; round < rounds; ++round) {
        std::int64_t t0 = bench::now_ns();
        std::int64_t c0 = thread_cpu_ns();
        for (const std::string& p : pieces)
            bench::write_all(raw_pair.door, p.data(), p.size());
        raw_all = std::min(raw_all, thread_cpu_ns() - c0);
        raw_base += text_size;
        if (!raw_drain.wait_for(raw_base, wait_ms))
            return 1;
        best_raw = std::min(best_raw, bench::now_ns() - t0);

        t0 = bench::now_ns();
        c0 = thread_cpu_ns();
        std::int64_t all0 = door_side();
        long w0 = session.line_writes();
        for (const std::string& p : pieces)
            remote_puts(p.c_str());
        remote_cpu = std::min(remote_cpu, thread_cpu_ns() - c0);
        door_base += text_size;
        if (!door_drain.wait_for(door_base, wait_ms))
            return 1;
        best_remote = std::min(best_remote, bench::now_ns() - t0);
        remote_all = std::min(remote_all, door_side() - all0);
        remote_writes = session.line_writes() - w0;

        t0 = bench::now_ns();
        c0 = thread_cpu_ns();
        all0 = door_side();
        for (const std::string& p : pieces)
            door_puts(p.c_str());
        door_cpu = std::min(door_cpu, thread_cpu_ns() - c0);
        door_base += text_size;
        if (!door_drain.wait_for(door_base, wait_ms))
            return 1;
        best_door = std::min(best_door, bench::now_ns() - t0);
        door_all = std::min(door_all, door_side() - all0);
    }

    char result[96];
    double raw = mb_per_s(text_size, best_raw), remote = mb_per_s(text_size, best_remote),
           full = mb_per_s(text_size, best_door);
    std::snprintf(result, sizeof result, "%.0f MB/s", raw);
    report_info("write(2), 1 KB pieces, socket pair", result);
    std::snprintf(result, sizeof result, "%.0f%% of write(2) (%.0f MB/s)", 100 * remote / raw, remote);
    report_row("remote_puts throughput", result, ">= 50% of write(2)", remote >= raw / 2);
    std::snprintf(result, sizeof result, "%.0f MB/s (%.0f%% of write(2))", full, 100 * full / raw);
    report_row("door_puts throughput (caller + window)", result, ">= 100 MB/s", full >= 100);
    std::snprintf(result, sizeof result, "%.1f ns remote_puts, %.1f ns door_puts",
                  static_cast<double>(remote_cpu) / text_size, static_cast<double>(door_cpu) / text_size);
    report_info("door thread CPU a character", result);
    double mb = static_cast<double>(text_size) / 1e6;
    auto ms_a_mb = [&](std::int64_t ns) { return static_cast<double>(ns) / 1e6 / mb; };
    std::snprintf(result, sizeof result, "%.2f ms (write(2) %.2f ms; door_puts %.2f ms)", ms_a_mb(remote_all),
                  ms_a_mb(raw_all), ms_a_mb(door_all));
    report_row("remote_puts CPU a MB (door and transmitter)", result, "<= 2.5 ms", ms_a_mb(remote_all) <= 2.5);
    std::snprintf(result, sizeof result, "%ld writes a MB, %.0f bytes a write (remote_puts)",
                  remote_writes * 1000000L / static_cast<long>(text_size),
                  static_cast<double>(text_size) / static_cast<double>(std::max(remote_writes, 1L)));
    report_info("transmitter writes", result);
    return 0;
}

// Reads `fd` at `rate` bytes a second in 1 KB reads until the far end closes.
[[noreturn]] void slow_reader(int fd, long rate) {
    char buf[1024];
    long total = 0;
    std::int64_t start = bench::now_ns();
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            _exit(0);
        total += n;
        std::int64_t due = start + total * 1000000000 / rate;
        std::int64_t left = due - bench::now_ns();
        if (left > 0) {
            timespec ts{left / 1000000000, left % 1000000000};
            nanosleep(&ts, nullptr);
        }
    }
}


int slow_caller() {
    const long rate = 10 * 1024;
    const long seconds = bench::env_long("BENCH_SLOW_SECONDS", 30);
    const long warmup_ms = 3000;  // the rings and socket buffers fill first
    bench::SocketPair pair;
    pid_t reader = fork();
    if (reader == 0) {
        ::close(pair.door);
        slow_reader(pair.caller, rate);
    }
    ::close(pair.caller);
    pair.caller = -1;

    std::vector<std::string> pieces = ansi_pieces();
    long sent = 0, cpu_start = 0;
    std::int64_t window_start = 0, window_cpu = 0;
    bench::Switches switches_start;
    {
        bench::InProcessDoor session(pair.door);
        std::int64_t start = bench::now_ns();
        std::int64_t end = start + seconds * 1000000000L;
        for (std::size_t i = 0; bench::now_ns() < end; ++i) {
            door_puts(pieces[i % pieces.size()].c_str());
            if (window_start == 0 && bench::now_ns() - start >= warmup_ms * 1000000) {
                window_start = bench::now_ns();
                window_cpu = process_cpu_ns();
                switches_start = bench::switches(getpid());
                cpu_start = 1;
                sent = 0;
            } else if (cpu_start) {
                sent += static_cast<long>(piece_size);
            }
        }
        std::int64_t wall = bench::now_ns() - window_start;
        std::int64_t cpu = process_cpu_ns() - window_cpu;
        bench::Switches sw = bench::switches(getpid());
        double share = 100.0 * static_cast<double>(cpu) / static_cast<double>(wall);
        double mb = static_cast<double>(sent) / 1e6;
        char result[128];
        std::snprintf(result, sizeof result, "%.2f%% of a core, %.0f ms CPU a MB (%.0f KB in %.0f s)",
                      share, static_cast<double>(cpu) / 1e6 / mb, static_cast<double>(sent) / 1024,
                      static_cast<double>(wall) / 1e9);
        report_row("slow caller (10 KB/s): door CPU", result, "< 5% of a core", share < 5);
        std::snprintf(result, sizeof result, "%.1f a second",
                      static_cast<double>(sw.voluntary - switches_start.voluntary) / (static_cast<double>(wall) / 1e9));
        report_info("slow caller: door wake-ups", result);
        ::shutdown(pair.door, SHUT_RDWR);
    }
    kill(reader, SIGTERM);
    waitpid(reader, nullptr, 0);
    return 0;
}

// A session's worth of the kit's calls, the caller typing where the door
// asks for keys.
void kit_session(int caller_fd) {
    for (int i = 0; i < 20; ++i) {
        door_cls();
        door_fg(static_cast<std::int16_t>(i % 16));
        door_bg(static_cast<std::int16_t>(i % 8));
        door_puts("A few of the details available about the on-line caller....\r\n\n");
        door_printf("CALLER:         %s\r\n", door.caller_name);
        door_printf("SECURITY:       %d\r\n", door.security);
        door_printf("%-30s|%5.1f|%ld\r\n", "a longer formatted line", 3.5, static_cast<long>(i));
        remote_puts("caller only\r\n");
        remote_putc('*');
        door_putc('+');
        local_puts_at(1, 1, "positioned");
        local_printf_at(10, 5, "%d minutes", i);
        status_draw(time_check());
        win_puts("\x1b[2J window only\r\n");
        bench::write_all(caller_fd, "x", 1);
        door_keypressed();  // with a key waiting: an idle check would wait
        door_getkey();
        bench::write_all(caller_fd, "john smith\r", 11);
        door_input(80, 0, 0, 0, 6);
        bench::write_all(caller_fd, "y", 1);
        door_input(1, 0, 0, 1, 5);
        bench::write_all(caller_fd, "\x1b[A", 3);
        door_getkey();
        door_puts("\r\nPress Enter to continue");
        bench::write_all(caller_fd, "\r", 1);
        door_pause();
    }
    fossil_call(0x08, 0);
}

int allocations() {
    bench::SocketPair pair;
    bench::Drain drain(pair.caller);
    bench::InProcessDoor session(pair.door);
    kit_session(pair.caller);  // once to warm up, as a door's first screen would
    bench::alloc_counting(true);
    kit_session(pair.caller);
    bench::alloc_counting(false);
    long kit = bench::alloc_count();
    if (kit > 0)
        bench::alloc_print_sites();
    char result[64];
    std::snprintf(result, sizeof result, "%ld", kit);
    report_row("heap allocations after start-up (kit session)", result, "0", kit == 0);

    long before = bench::alloc_count();
    bench::alloc_counting(true);
    door_log("a line for the activity log");
    bench::alloc_counting(false);
    std::snprintf(result, sizeof result, "%ld a line (the C library's FILE)", bench::alloc_count() - before);
    report_info("door_log allocations", result);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "throughput") == 0)
        return throughput();
    if (std::strcmp(mode, "slow") == 0)
        return slow_caller();
    if (std::strcmp(mode, "alloc") == 0)
        return allocations();
    std::fprintf(stderr, "usage: bench_output throughput|slow|alloc\n");
    return 2;
}
