// What the transmitter thread sleeps on: it goes off now, or at a deadline
// set by another thread, and setting or cancelling that deadline wakes
// nobody. So the door can promise its output a latest time to leave without
// waking the transmitter, and usually sends it itself before then.
#pragma once

namespace pc {

class Alarm {
public:
    Alarm() = default;
    ~Alarm();
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;

    // Takes its descriptor: once the line is open, so that a line setting
    // naming a descriptor the door was not given never finds this one.
    void open();

    // Goes off at once.
    void ring_now();
    // Goes off in `us` microseconds, replacing any deadline set before.
    void ring_in(long us);
    // The kernel's clock tick. A deadline due before the next tick makes
    // the kernel reprogram the clock hardware when it is set and again when
    // it is cancelled, which in a virtual machine costs more than a whole
    // key echo; one due after the tick rides on it and costs a plain call.
    long tick_us() const { return tick_us_; }
    // Will not go off until set again.
    void cancel();
    // Sleeps until it goes off (at once when it already has).
    void wait();

private:
    int fd_ = -1;
    long tick_us_ = 0;
};

}  // namespace pc
