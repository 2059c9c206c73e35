// The published session facts.
#include "pc/session_facts.h"

namespace pc {

namespace {
SessionFacts published;
bool has_published = false;
}  // namespace

void publish_session(const SessionFacts& facts) {
    published = facts;
    has_published = true;
}

const SessionFacts* published_session() { return has_published ? &published : nullptr; }

}  // namespace pc
