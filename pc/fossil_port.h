// One serial port of the FOSSIL driver: a receive ring filled from the line
// when the door asks, and a transmit ring emptied into the line by a
// transmitter thread that plays the UART's interrupt (or, for a line that
// never waits, by the request itself).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "pc/alarm.h"
#include "pc/line.h"
#include "pc/tx_ring.h"

namespace pc {

class FossilPort {
public:
    // Line status bits (AH) and modem status bits (AL) of function 03h.
    static constexpr std::uint8_t data_ready = 0x01;
    static constexpr std::uint8_t overrun = 0x02;
    static constexpr std::uint8_t room = 0x20;
    static constexpr std::uint8_t tx_empty = 0x40;
    static constexpr std::uint8_t always_set = 0x08;
    static constexpr std::uint8_t carrier_detect = 0x80;

    FossilPort(Line* line, bool transmit_thread);
    ~FossilPort();
    FossilPort(const FossilPort&) = delete;
    FossilPort& operator=(const FossilPort&) = delete;

    Line* line() const { return line_; }
    // Brings the line up once (04h, or the first request); false when it
    // cannot be had.
    bool open();
    bool is_open() const { return open_; }

    // 0Bh: 1 when the byte was taken, 0 when the ring stayed full.
    std::uint16_t send(std::uint8_t byte) {
        if (ring_.push(byte)) {
            after_push();
            return 1;
        }
        return send_when_room(byte);
    }
    // 01h: waits for room (while carrier lasts); returns the status.
    std::uint16_t send_wait(std::uint8_t byte);
    // 02h: waits for a byte; AH bit 7 set when none can come.
    std::uint16_t receive();
    // 03h: AH line status, AL modem status.
    std::uint16_t status();
    // 06h: false lowers DTR, which hangs the line up.
    void set_dtr(bool raised);
    // 0Ah: drops what has arrived and not been read.
    void purge_input();
    // 0Ch: the next byte without taking it, FFFFh when none.
    std::uint16_t peek();
    // 10h: bit 0 watches for Ctrl-C/Ctrl-K, bit 1 holds the transmitter;
    // 1 when one of them arrived since the last call.
    std::uint16_t break_check(std::uint8_t flags);
    // 14h: with the watchdog on, carrier loss ends the program at once.
    void set_watchdog(bool on) { watchdog_ = on; }

    // The door is about to wait: what it has just handed over goes out from
    // its own thread, unless the transmitter is already writing.
    void send_now();
    // The door's idle call: send_now, and the next text goes out at once.
    void door_idles() {
        after_idle_ = true;
        send_now();
    }
    // Around a text that the door hands over by direct requests (see
    // Fossil::direct_port). Its bytes set no alarm on the way; at its end,
    // while the transmitter sleeps, the first text since the door's idle
    // call (an echo, the answer to a key) goes out at once, and a later
    // one sets the alarm as a byte would.
    void text_begins() { in_text_ = true; }
    void text_ends();
    // Waits until what the ring holds has gone out, the line is gone, it
    // has taken nothing for two seconds, or `ms` have passed: the program is
    // ending and the transmitter with it.
    void flush(int ms);

    bool rx_waiting() const { return rx_count_ > 0; }
    // The wait has just found nothing to read: the next look at the line
    // takes that answer instead of asking the line again.
    void line_quiet() { quiet_ = true; }
    // How many bytes the door has handed over so far (wraps).
    std::uint32_t accepted() const { return ring_.pushed(); }
    bool carrier();
    // What the idle wait watches: -1 once there is nothing to wait for.
    int poll_fd() const;

private:
    static constexpr unsigned rx_capacity = 4096;

    // After a byte went into the ring. Usually nothing: the transmitter is
    // busy, or the door is about to send the byte itself from its idle
    // call; a transmitter asleep is only woken once a batch has gathered,
    // and meanwhile an alarm promises the bytes a latest time to leave.
    // While it sleeps most bytes only look whether the batch is full.
    void after_push() {
        if (!threaded_) {
            flush_here();
            return;
        }
        std::uint32_t nap = naps_.load(std::memory_order_relaxed);
        if ((nap & 1) && (nap != bell_nap_ || ring_.pushed() == batch_at_))
            pushed_while_asleep(nap);
    }
    void pushed_while_asleep(std::uint32_t nap);
    void wake_if_asleep();
    void cancel_alarm_if_sent();
    std::uint16_t send_when_room(std::uint8_t byte);
    void flush_here();
    void wait_for_progress(int ms);
    void fill_rx();
    void take_rx(const std::uint8_t* bytes, long n);
    void check_watchdog();

    void transmit_loop();
    void write_some();
    void nap(bool after_work);
    void discard_queued();

    Line* line_;
    bool want_thread_;
    bool open_ = false;
    bool failed_ = false;
    bool hung_up_ = false;
    bool watchdog_ = false;
    bool break_watch_ = false;
    bool break_seen_ = false;

    unsigned rx_head_ = 0;
    unsigned rx_count_ = 0;

    std::thread thread_;
    bool threaded_ = false;  // thread_ runs: the door's own copy, read a byte at a time
    Alarm alarm_;            // the transmitter sleeps on it
    // Odd while the transmitter sleeps; each nap counts two.
    std::atomic<std::uint32_t> naps_{0};
    // What the door has done about the transmitter's present nap.
    enum class Bell : std::uint8_t { quiet, armed, rung };
    Bell bell_ = Bell::quiet;
    std::uint32_t bell_nap_ = 0;  // the nap that bell_ is about
    std::uint32_t batch_at_ = 0;  // the ring's count that makes a batch
    bool in_text_ = false;        // between text_begins and text_ends
    bool quiet_ = false;          // see line_quiet
    bool after_idle_ = false;     // no text has gone out at once since the idle call
    std::mutex mutex_;
    std::condition_variable progress_;  // the door waits here for room
    std::atomic<bool> writing_{false};  // someone is taking bytes out of the ring
    std::atomic<bool> door_waiting_{false};
    std::atomic<bool> held_{false};
    std::atomic<bool> stop_{false};

    // The buffers last: a door touches only the pages it uses.
    std::uint8_t rx_[rx_capacity];
    TxRing ring_;
};

}  // namespace pc
