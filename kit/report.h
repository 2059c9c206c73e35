// A report for the sysop of what a door finds where it runs: the drop file
// and what it says, the caller's line and screen, and what looks wrong, in
// plain words. tandrel-doctor prints it; a door writes it to the file that
// TANDREL_REPORT names, for a bug report from a real set-up.
#pragma once

#include <cstddef>

// Writes the report for the session as the kit has it now (after the drop
// file was read, or tried) into out; returns its length. `path` is the
// drop-file path the door was given ("" for none).
std::size_t door_report(const char* path, char* out, std::size_t size);
// Writes the report to the file TANDREL_REPORT names, when it is set,
// adding to what the file holds.
void door_report_if_asked(const char* path);
