// The one session record of the process, holding its defaults from load.
#include "kit/door.h"

#include "pc/session_facts.h"

DoorSession door;

namespace {

// Tells the PC, once at load, where the facts that a list of running doors
// shows are kept; they are read where they live, so they are never stale.
bool publish_facts() {
    pc::SessionFacts facts;
    facts.node = &door.node;
    facts.caller_name = door.caller_name;
    facts.program_name = door.program_name;
    facts.time_end = &door.time_end;
    facts.baud = &door.baud;
    pc::publish_session(facts);
    return true;
}

const bool published = publish_facts();

}  // namespace
