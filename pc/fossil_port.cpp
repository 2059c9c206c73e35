// One port of the FOSSIL driver.
#include "pc/fossil_port.h"

#include <signal.h>

#include <algorithm>
#include <chrono>

#include "pc/machine.h"

namespace pc {

namespace {
// How long a full ring holds up function 0Bh before it answers "not taken".
constexpr int room_wait_ms = 20;
// How long a status request gives the transmitter to move on, so that a
// door draining its output to a slow caller does not spin.
constexpr int status_wait_ms = 10;
// How long a hang-up lets output queued before it go out.
constexpr int hangup_drain_ms = 1000;
// The latest a byte put into the ring leaves when the door does not send
// it itself (the door sends from its idle call, so an echo never waits):
// 2 ms, or just past the kernel's next clock tick when that is later, so
// that setting and cancelling the alarm for each echo stays cheap (see
// Alarm::tick_us; 4.5 ms with a 250 Hz tick).
constexpr long latency_us = 2000;
constexpr long past_tick_us = 500;
// How many bytes wake a sleeping transmitter at once: large writes cost
// the door's line far fewer system calls than a write a few bytes.
constexpr std::uint32_t batch_bytes = 16 * 1024;
// How soon a transmitter that has just emptied the ring looks again (see nap).
constexpr long recheck_us = 1000;
// How long the last output at exit waits for a line that takes nothing.
constexpr int flush_stall_ms = 2000;
// The watchdog's reboot: the program ends at once, as a lost caller.
constexpr int watchdog_exit = 105;
}  // namespace

FossilPort::FossilPort(Line* line, bool transmit_thread)
    : line_(line), want_thread_(transmit_thread) {}

FossilPort::~FossilPort() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    alarm_.ring_now();
    progress_.notify_all();
    thread_.join();
}

bool FossilPort::open() {
    if (open_)
        return true;
    if (failed_ || !line_->open()) {
        failed_ = true;
        return false;
    }
    open_ = true;
    if (want_thread_) {
        alarm_.open();
        thread_ = std::thread([this] { transmit_loop(); });
        threaded_ = true;
    }
    return true;
}

std::uint16_t FossilPort::send_when_room(std::uint8_t byte) {
    if (threaded_) {
        wake_if_asleep();
        std::unique_lock<std::mutex> lock(mutex_);
        door_waiting_.store(true);
        progress_.wait_for(lock, std::chrono::milliseconds(room_wait_ms),
                           [&] { return stop_ || !ring_.full(); });
        door_waiting_.store(false);
    } else {
        flush_here();
    }
    if (!ring_.push(byte))
        return 0;
    after_push();
    return 1;
}

std::uint16_t FossilPort::send_wait(std::uint8_t byte) {
    while (send(byte) == 0 && carrier()) {
    }
    return status();
}

std::uint16_t FossilPort::receive() {
    for (;;) {
        if (rx_count_ == 0)
            fill_rx();
        if (rx_count_ > 0) {
            std::uint8_t byte = rx_[rx_head_];
            rx_head_ = (rx_head_ + 1) % rx_capacity;
            --rx_count_;
            return byte;
        }
        if (!carrier()) {
            check_watchdog();
            return 0x8000;  // timeout: nothing will come
        }
        if (has_machine())
            machine().wait_for_input(false, true);
        else
            std::this_thread::yield();
    }
}

std::uint16_t FossilPort::status() {
    if (!threaded_)
        flush_here();
    else if (!ring_.empty())
        wait_for_progress(status_wait_ms);
    if (rx_count_ == 0)  // what is already here answers "data waiting"
        fill_rx();
    bool cd = carrier();
    if (!cd)
        check_watchdog();
    std::uint8_t ah = 0;
    if (rx_count_ > 0)
        ah |= data_ready;
    if (!ring_.full())
        ah |= room;
    if (ring_.empty())
        ah |= tx_empty;
    std::uint8_t al = always_set | (cd ? carrier_detect : 0);
    return static_cast<std::uint16_t>(ah << 8 | al);
}

void FossilPort::set_dtr(bool raised) {
    if (raised || hung_up_)
        return;
    if (threaded_) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(hangup_drain_ms);
        while (!ring_.empty() && line_->carrier() && std::chrono::steady_clock::now() < until)
            wait_for_progress(status_wait_ms);
    } else {
        flush_here();
    }
    line_->hang_up();
    hung_up_ = true;
    rx_count_ = 0;
}

void FossilPort::purge_input() { rx_count_ = 0; }

std::uint16_t FossilPort::peek() {
    fill_rx();
    return rx_count_ > 0 ? rx_[rx_head_] : 0xFFFF;
}

std::uint16_t FossilPort::break_check(std::uint8_t flags) {
    break_watch_ = flags & 0x01;
    bool hold = flags & 0x02;
    if (held_.exchange(hold) && !hold && threaded_)
        alarm_.ring_now();
    if (!hold && !threaded_)
        flush_here();
    bool seen = break_seen_;
    break_seen_ = false;
    return seen ? 1 : 0;
}

bool FossilPort::carrier() { return !hung_up_ && (rx_count_ > 0 || line_->carrier()); }

int FossilPort::poll_fd() const {
    if (!open_ || hung_up_ || rx_count_ == rx_capacity || !line_->carrier())
        return -1;
    return line_->poll_fd();
}

// Direct transmission, for lines that never make the writer wait.
void FossilPort::flush_here() {
    while (!held_.load(std::memory_order_relaxed)) {
        std::size_t n;
        const std::uint8_t* bytes = ring_.front(&n);
        if (n == 0)
            return;
        long written = line_->write(bytes, n);
        if (written < 0)
            discard_queued();
        if (written <= 0)
            return;
        ring_.consume(static_cast<std::uint32_t>(written));
    }
}

// The transmitter slept through `nap` while the door put bytes in: the
// first sets the alarm for the latest time they may leave, a batch rings
// it at once.
void FossilPort::pushed_while_asleep(std::uint32_t nap) {
    if (nap != bell_nap_) {
        bell_nap_ = nap;
        bell_ = Bell::quiet;
        batch_at_ = ring_.taken() + batch_bytes;
    }
    if (bell_ == Bell::rung)
        return;
    if (ring_.queued() >= batch_bytes) {
        alarm_.ring_now();
        bell_ = Bell::rung;
    } else if (bell_ == Bell::quiet && !in_text_) {
        alarm_.ring_in(std::max(latency_us, alarm_.tick_us() + past_tick_us));
        bell_ = Bell::armed;
    }
}

// The door is about to wait for the transmitter: it must be awake.
void FossilPort::wake_if_asleep() {
    std::uint32_t nap = naps_.load();
    if (!(nap & 1) || (nap == bell_nap_ && bell_ == Bell::rung))
        return;
    alarm_.ring_now();
    bell_nap_ = nap;
    bell_ = Bell::rung;
    batch_at_ = ring_.pushed() - 1;  // rung already: no batch rings it again
}

// The door has sent what it could itself. An alarm it set for bytes now
// gone would wake the transmitter for nothing; bytes the line would not
// take at once are the transmitter's, which waits for the line.
void FossilPort::cancel_alarm_if_sent() {
    std::uint32_t nap = naps_.load();
    if (!ring_.empty())
        wake_if_asleep();
    else if (nap == bell_nap_ && bell_ == Bell::armed) {
        alarm_.cancel();
        bell_ = Bell::quiet;
        bell_nap_ = 0;  // never a nap (those are odd): the next byte sets the alarm again
    }
}

void FossilPort::wait_for_progress(int ms) {
    wake_if_asleep();
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint32_t before = ring_.taken();
    door_waiting_.store(true);
    progress_.wait_for(lock, std::chrono::milliseconds(ms),
                       [&] { return stop_ || ring_.taken() != before || ring_.empty(); });
    door_waiting_.store(false);
}

// An echo costs a hop to the transmitter thread and its wake-up; written
// here it goes out at once. The line is only asked what it can take now:
// the ring's oldest run, and the run after it when the ring has wrapped.
void FossilPort::send_now() {
    if (!threaded_ || held_ || ring_.empty() ||
        writing_.exchange(true, std::memory_order_acquire))
        return;
    for (int run = 0; run < 2 && !ring_.empty(); ++run) {
        std::size_t n;
        const std::uint8_t* bytes = ring_.front(&n);
        long written = line_->write_now(bytes, n);
        if (written <= 0)
            break;
        ring_.consume(static_cast<std::uint32_t>(written));
        if (static_cast<std::size_t>(written) < n)
            break;
    }
    writing_.store(false, std::memory_order_release);
    cancel_alarm_if_sent();
}

void FossilPort::text_ends() {
    in_text_ = false;
    std::uint32_t nap = naps_.load();
    if (!(nap & 1) || ring_.empty())
        return;
    if (after_idle_ && ring_.queued() < batch_bytes) {
        after_idle_ = false;
        send_now();
    } else {
        pushed_while_asleep(nap);
    }
}

// A caller who still reads, however slowly, gets everything within `ms`;
// one who has stopped reading holds the end up by flush_stall_ms at most.
void FossilPort::flush(int ms) {
    if (!threaded_)
        return flush_here();
    auto now = std::chrono::steady_clock::now();
    auto until = now + std::chrono::milliseconds(ms);
    auto stalled = now + std::chrono::milliseconds(flush_stall_ms);
    std::uint32_t taken = ring_.taken();
    // Carrier may be gone with only the caller's input: what it still reads
    // goes out, and a line that takes nothing fails the write, which empties
    // the ring.
    while (!ring_.empty() && !hung_up_ && now < until && now < stalled) {
        wait_for_progress(10);
        now = std::chrono::steady_clock::now();
        if (ring_.taken() != taken) {
            taken = ring_.taken();
            stalled = now + std::chrono::milliseconds(flush_stall_ms);
        }
    }
}

void FossilPort::fill_rx() {
    if (quiet_) {  // just looked at by the wait: bytes since are read next time
        quiet_ = false;
        return;
    }
    if (hung_up_ || rx_count_ == rx_capacity)
        return;
    unsigned tail = (rx_head_ + rx_count_) % rx_capacity;
    unsigned run = rx_count_ > 0 && tail < rx_head_ ? rx_head_ - tail : rx_capacity - tail;
    long n = line_->read(rx_ + tail, run);
    if (n > 0)
        take_rx(rx_ + tail, n);
}

void FossilPort::take_rx(const std::uint8_t* bytes, long n) {
    rx_count_ += static_cast<unsigned>(n);
    if (!break_watch_)
        return;
    for (long i = 0; i < n; ++i)
        if (bytes[i] == 0x03 || bytes[i] == 0x0B)
            break_seen_ = true;
}

void FossilPort::check_watchdog() {
    if (watchdog_ && has_machine())
        machine().host.exit_now(watchdog_exit);
}

// The transmitter: the UART's interrupt, as a thread. It writes what the
// ring holds in as large pieces as it can and sleeps while there is none.
void FossilPort::transmit_loop() {
    sigset_t all;
    sigfillset(&all);
    // Signals are the door's; a fault of this thread's own still reaches
    // the handler that gives the terminals back (blocked, it would not).
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    bool worked = false;
    while (!stop_) {
        if (held_ || ring_.empty()) {
            nap(worked);
            worked = false;
        } else if (!writing_.exchange(true, std::memory_order_acquire)) {
            write_some();
            writing_.store(false, std::memory_order_release);
            worked = true;
        } else {
            std::this_thread::yield();  // the door is sending from its idle call
        }
    }
}

void FossilPort::write_some() {
    std::size_t n;
    const std::uint8_t* bytes = ring_.front(&n);
    long written = line_->write(bytes, n);
    if (written < 0)
        discard_queued();  // the line is gone: nothing queued can reach it
    else if (written > 0)
        ring_.consume(static_cast<std::uint32_t>(written));
    if (door_waiting_.load()) {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.notify_all();
    }
}

// Sleeps until the alarm goes off. The door looks at naps_ after each byte
// and sets the alarm when it sees the transmitter asleep. A byte put in
// just as the transmitter falls asleep may miss that (the door reads naps_
// before its byte is seen here, as x86 allows), so a transmitter that has
// just worked sets the alarm itself to look again shortly; the door's own
// setting replaces that look only once it has seen this nap.
void FossilPort::nap(bool after_work) {
    if (after_work)
        alarm_.ring_in(recheck_us);
    naps_.fetch_add(1);  // asleep; a full barrier before the look below
    if (!stop_ && (held_ || ring_.empty()))
        alarm_.wait();
    naps_.fetch_add(1);
}

void FossilPort::discard_queued() { ring_.consume(ring_.queued()); }

}  // namespace pc
