// Where the program running on the PC says who it serves, for tools that
// watch it from outside (a list of running doors). The program hands over
// pointers to its own fields once; readers always see their current values.
#pragma once

#include <cstdint>
#include <ctime>

namespace pc {

struct SessionFacts {
    const std::uint8_t* node = nullptr;
    const char* caller_name = nullptr;   // NUL-terminated
    const char* program_name = nullptr;  // NUL-terminated
    const std::time_t* time_end = nullptr;
    const std::uint32_t* baud = nullptr;  // 0 for a local session
};

void publish_session(const SessionFacts& facts);
// The facts published, or null when nothing has been.
const SessionFacts* published_session();

}  // namespace pc
