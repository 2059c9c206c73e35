// A caller line on a serial port with a modem: raw at the rate the port
// already has, carrier from DCD, hang-up by dropping DTR.
#pragma once

#include "host/line/fd_line.h"

namespace host {

class SerialLine : public FdLine {
public:
    SerialLine(const char* label, const char* device);

    bool open() override;
    bool carrier() override;
    void hang_up() override;

private:
    char device_[4096];
};

}  // namespace host
