// A caller connection as the FOSSIL driver sees it. The host gives it a body
// (a socket, a terminal, a serial port); tests script it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class Line {
public:
    virtual ~Line() = default;

    // Takes hold of the connection when the driver first needs it (a
    // terminal goes raw, a socket connects); false when it cannot.
    virtual bool open() { return true; }
    // Takes what has arrived, without waiting: the count of bytes, 0 when
    // nothing is there yet, -1 once the line is gone (closed, error, hangup).
    virtual long read(std::uint8_t* buf, std::size_t n) = 0;
    // Sends, waiting while the line is slow; -1 once the line is gone, 0
    // when nothing could go for a while (the driver offers the same bytes
    // again). Called from the driver's transmit thread.
    virtual long write(const std::uint8_t* buf, std::size_t n) = 0;
    // Sends what can go at once, never waiting, from the door's thread: the
    // count sent, 0 when the line would make the writer wait (or does not
    // send this way), -1 once it is gone.
    virtual long write_now(const std::uint8_t* /*buf*/, std::size_t /*n*/) { return 0; }
    // Carrier as the line reports it: the modem's DCD, or "not closed".
    virtual bool carrier() = 0;
    // Lowers DTR: the line is hung up.
    virtual void hang_up() = 0;
    // A descriptor that becomes readable when input or a hangup arrives;
    // -1 when there is none to wait on.
    virtual int poll_fd() const { return -1; }
};

}  // namespace pc
