// When the DOS idle call sleeps and when it only gives up the time slice.
//
// A door that only waits for a key calls the idle interrupt again and again
// with nothing in between but a look at the keyboard and the line: it has
// nothing to do until input comes or the clock moves on, so it sleeps in the
// host, and a waiting door wakes about once a second. A door that is
// working (it looks for an abort key between pieces of its own work) must
// not be held up: when it showed or sent something since its previous idle
// call, or came back a millisecond or more after that call returned, the
// call only yields and returns at once. A pass of a key wait takes a few
// microseconds; a door that checks for a key after less than a millisecond
// of silent work is taken for a waiting one.
#pragma once

#include <cstdint>

namespace pc {

class IdleRule {
public:
    // Time since the previous idle call returned that counts as work.
    static constexpr std::uint64_t work_us = 1000;

    // An idle call at `now_us` (a monotonic clock); `output` says whether
    // the door showed or sent anything since the previous one. True when
    // this call should sleep.
    bool should_sleep(std::uint64_t now_us, bool output) const;
    // The idle call returns at `now_us`.
    void returned(std::uint64_t now_us);

private:
    bool returned_once_ = false;
    std::uint64_t returned_us_ = 0;
};

}  // namespace pc
