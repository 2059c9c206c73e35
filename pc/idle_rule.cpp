// The rule of the idle call.
#include "pc/idle_rule.h"

namespace pc {

bool IdleRule::should_sleep(std::uint64_t now_us, bool output) const {
    if (output || !returned_once_)
        return false;
    return now_us - returned_us_ < work_us;
}

void IdleRule::returned(std::uint64_t now_us) {
    returned_once_ = true;
    returned_us_ = now_us;
}

}  // namespace pc
