// The folder where running doors keep their spy sockets, and the sockets'
// names. The folder is per user: $XDG_RUNTIME_DIR/tandrel, or, without a
// runtime folder, tandrel-UID under $TMPDIR (else /tmp). It must be the
// user's own and writable by nobody else; a door makes it 0700.
// A socket is named for the door's node and process: node3-4242.sock.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace host {

// The folder's path for this user and environment.
std::string spy_folder_path();

// Checks that `path` is a folder that the user `owner` owns and that nobody
// else may write to; with `create`, makes it (0700) when it is missing.
// False, with the reason in `error`, otherwise.
bool spy_folder_usable(const std::string& path, uid_t owner, bool create, std::string& error);

// The socket's file name for a door (no folder).
std::string spy_socket_name(int node, pid_t pid);
// Reads a socket's file name back; false when `name` is not one.
bool parse_spy_socket_name(const char* name, int& node, pid_t& pid);

// Whether TANDREL_SPY leaves the spy on: unset, empty or "on" does; "off"
// turns it off. Any other value turns it off too, with a message in
// `warning`, so that a mistyped "off" never leaves the door watchable.
bool spy_enabled(const char* setting, std::string& warning);

}  // namespace host
