// Reading the BBS's drop file (DOOR.SYS or DORINFOn.DEF) into `door`.
#pragma once

// Reads `path` (or "DOOR.SYS" when empty) in the DOOR.SYS layout. Returns 1
// when all 36 lines were read, 0 when the file could not be opened or ended
// early.
int read_door_sys(const char* path);
// Reads the drop file, DOOR.SYS layout first, then DORINFOn.DEF; ends the
// process with 101 when neither can be opened.
void load_drop_file(const char* path);
