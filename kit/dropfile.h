// Reading the BBS's drop file (DOOR.SYS, DORINFOn.DEF or DOOR32.SYS) into
// `door`.
#pragma once

// Reads `path` (or "DOOR.SYS" when empty) in the DOOR.SYS layout. Returns 1
// when all 36 lines were read, 0 when the file could not be opened or ended
// early.
int read_door_sys(const char* path);
// Reads the drop file: a path named DOOR32.SYS in that layout; any other
// path as DOOR.SYS, then as DORINFOn.DEF; no path DOOR.SYS, DORINFOn.DEF,
// then DOOR32.SYS from the current directory. TANDREL_NODE gives n. Ends
// the process with 101 when no file can be opened.
void load_drop_file(const char* path);
