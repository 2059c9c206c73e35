// The transmit ring: the door's thread puts bytes in, the transmitter takes
// them out. One producer, one consumer, no lock: putting a byte in is a
// store and an index update.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pc {

class TxRing {
public:
    static constexpr std::uint32_t capacity = 1u << 16;

    // Producer side.
    bool push(std::uint8_t byte) {
        std::uint32_t h = head_.load(std::memory_order_relaxed);
        if (h - tail_seen_ == capacity) {
            tail_seen_ = tail_.load(std::memory_order_acquire);
            if (h - tail_seen_ == capacity)
                return false;
        }
        buf_[h & mask] = byte;
        head_.store(h + 1, std::memory_order_release);
        return true;
    }
    bool full() {
        tail_seen_ = tail_.load(std::memory_order_seq_cst);
        return head_.load(std::memory_order_relaxed) - tail_seen_ == capacity;
    }
    // How many bytes have been put in so far (wraps).
    std::uint32_t pushed() const { return head_.load(std::memory_order_relaxed); }
    // Everything put in has been taken out (and so written).
    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

    // Consumer side: the oldest run of bytes that lies in one piece.
    const std::uint8_t* front(std::size_t* n) const {
        std::uint32_t t = tail_.load(std::memory_order_relaxed);
        std::uint32_t h = head_.load(std::memory_order_acquire);
        std::uint32_t start = t & mask;
        std::uint32_t run = h - t;
        if (run > capacity - start)
            run = capacity - start;
        *n = run;
        return buf_ + start;
    }
    // How many bytes have been taken out so far (wraps).
    std::uint32_t taken() const { return tail_.load(std::memory_order_acquire); }
    std::uint32_t queued() const {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
    }
    void consume(std::uint32_t n) {
        tail_.store(tail_.load(std::memory_order_relaxed) + n, std::memory_order_seq_cst);
    }

private:
    static constexpr std::uint32_t mask = capacity - 1;

    alignas(64) std::atomic<std::uint32_t> head_{0};
    std::uint32_t tail_seen_ = 0;  // the producer's last look at tail_
    alignas(64) std::atomic<std::uint32_t> tail_{0};
    alignas(64) std::uint8_t buf_[capacity];
};

}  // namespace pc
