// Who is at the other end of a Unix socket, from the kernel's record of
// the peer (SO_PEERCRED), and whether that user may watch a door.
#pragma once

#include <sys/types.h>

namespace host {

// A door's own user may watch it, and root may; nobody else.
bool user_may_watch(uid_t peer, uid_t door_owner);

// The user of the process at the other end of socket `fd`; false when the
// kernel can not say.
bool peer_user(int fd, uid_t& user);

}  // namespace host
