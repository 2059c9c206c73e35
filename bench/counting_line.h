// A caller line that counts the writes the transmitter makes through it,
// to see how the driver batches.
#pragma once

#include <atomic>
#include <memory>

#include "pc/line.h"

namespace bench {

class CountingLine : public pc::Line {
public:
    explicit CountingLine(std::unique_ptr<pc::Line> inner) : inner_(std::move(inner)) {}

    bool open() override { return inner_->open(); }
    long read(std::uint8_t* buf, std::size_t n) override { return inner_->read(buf, n); }
    long write(const std::uint8_t* buf, std::size_t n) override {
        writes_.fetch_add(1, std::memory_order_relaxed);
        return inner_->write(buf, n);
    }
    bool carrier() override { return inner_->carrier(); }
    void hang_up() override { inner_->hang_up(); }
    int poll_fd() const override { return inner_->poll_fd(); }

    long writes() const { return writes_.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<pc::Line> inner_;
    std::atomic<long> writes_{0};
};

}  // namespace bench
