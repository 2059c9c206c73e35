// Peer credentials of Unix sockets.
#include "host/spy/peer_check.h"

#include <sys/socket.h>

namespace host {

bool user_may_watch(uid_t peer, uid_t door_owner) { return peer == door_owner || peer == 0; }

bool peer_user(int fd, uid_t& user) {
    struct ucred cred = {};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    user = cred.uid;
    return true;
}

}  // namespace host
