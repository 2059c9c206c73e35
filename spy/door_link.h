// A viewer's connection to one door's spy socket: made only to a door of
// the viewer's own user (root may watch any), and read a message at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace spy_tool {

// Connects to the socket at `path`. The descriptor, or -1 with the reason
// in `error`; `refused_now` is set when nothing listens there any more (a
// door that died without removing its socket).
int connect_door(const std::string& path, std::string& error, bool* refused_now = nullptr);

// Waits up to `timeout_ms` (-1: for ever) for one message. Its length; 0
// when the door has closed; -1 on a timeout or an error.
long read_message(int fd, std::uint8_t* buf, std::size_t size, int timeout_ms);

// The text of a refusal message ('R'), for showing.
std::string refusal_text(const std::uint8_t* message, std::size_t n);

}  // namespace spy_tool
