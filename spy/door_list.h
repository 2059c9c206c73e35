// The running doors of this user: the sockets in the spy folder, each
// asked who it serves.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "host/spy/spy_protocol.h"

namespace spy_tool {

struct DoorEntry {
    int node = 0;
    pid_t pid = 0;
    std::string path;
    bool answered = false;  // the door told its facts in time
    host::spy::Facts facts;
};

// How long a door may take to answer: it answers from its idle wait, or
// as it writes, so a door busy elsewhere may be slow.
constexpr int answer_timeout_ms = 5000;

// Every door socket in `folder`, by node then process. Sockets whose door
// is gone are removed. False, with the reason in `error`, when the folder
// can not be read (a missing folder is no error: no door has run).
bool list_doors(const std::string& folder, std::vector<DoorEntry>& doors, std::string& error);

// The list as a table for the terminal; names are shown as the PC shows
// them (CP437), so no byte of theirs acts on the terminal.
std::string door_table(const std::vector<DoorEntry>& doors);

}  // namespace spy_tool
