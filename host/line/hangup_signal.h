// SIGHUP as the caller's hang-up: the handler only notes it, and the lines
// report carrier lost once what had arrived has been read.
#pragma once

namespace host {

// Installs the handler (once); SIGHUP no longer ends the process.
void watch_hangup_signal();
// SIGHUP has arrived since the handler was installed.
bool hangup_signalled();

}  // namespace host
