// Bringing the Linux host up under the emulated PC. A door program calls
// host_start() first thing in main, before door_init: it builds the PC,
// binds the caller lines named by TANDREL_COMn, opens the sysop's screen
// and keyboard, and arranges for all of it to be given back on every way
// out (after door_shutdown, on exits during start-up, SIGTERM, SIGHUP, and
// the signals of a crash or an abort).
#pragma once

void host_start();
