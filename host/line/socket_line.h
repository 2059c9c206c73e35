// A caller line that the door opens by connecting to the BBS, which waits
// on a TCP port or a Unix socket.
#pragma once

#include "host/line/fd_line.h"

struct addrinfo;

namespace host {

class SocketLine : public FdLine {
public:
    // How long the BBS has to answer a connect: the name lookup and all
    // the addresses together.
    static constexpr int connect_timeout_s = 5;

    // How a host name is looked up (getaddrinfo's form); tests put a slow
    // one in its place.
    using NameLookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static NameLookup name_lookup;

    // TCP when `port` is given, else a Unix socket at `where`.
    SocketLine(const char* label, const char* where, const char* port);

    // Connects; says why on standard error when it cannot.
    bool open() override;

private:
    int connect_tcp();
    int connect_unix();

    char where_[4096];
    char port_[32];
};

}  // namespace host
