// Reading the BBS's drop file into `door`: DOOR.SYS, DORINFOn.DEF,
// DOOR32.SYS, CHAIN.TXT, BBSDEV.DRP, SFDOORS.DAT, CALLINFO.BBS or
// TRIBBS.SYS; and what the reading found, for tools that explain a set-up.
#pragma once

#include <cstddef>
#include <cstdint>

// The layouts the kit reads.
enum DropLayout : std::uint8_t {
    DROP_NONE,
    DROP_DOOR_SYS,
    DROP_DORINFO,
    DROP_DOOR32,
    DROP_CHAIN_TXT,
    DROP_BBSDEV,
    DROP_SFDOORS,
    DROP_CALLINFO,
    DROP_TRIBBS,
};

// What a BBS writes its own way, recognised and mended by the readers.
enum DropQuirk : std::uint16_t {
    QUIRK_SECONDS_FOR_MINUTES = 1,  // WWIV: seconds on DOOR32.SYS line 9
    QUIRK_EMULATION_AS_TEXT = 2,    // Maximus: ANSI or ASCII on DOOR32.SYS line 10
    QUIRK_DORINFO_NODE_LETTER = 4,  // DORINFO0.DEF, DORINFOA.DEF ... for nodes 10 and up
    QUIRK_MIXED_CASE_NAME = 8,      // Door.Sys, Chain.Txt: found in neither upper nor lower case
    QUIRK_NO_BIRTH_DATE_LINE = 16,  // a TRIBBS.SYS of 18 lines, without the birth date
    QUIRK_BYTE_ORDER_MARK = 32,     // a BBSDEV.DRP that starts with one
};

// What the latest loading found.
struct DropFileFacts {
    DropLayout layout = DROP_NONE;
    char path[180] = "";    // the file read, as it was opened
    char writer[64] = "";   // who wrote it, where the layout says (DOOR32.SYS line 4, BBSDEV.DRP line 14)
    std::uint16_t quirks = 0;  // DropQuirk bits
    char refusal[160] = "";    // why a file that was found could not be used
    // Where the file says the caller is at the BBS's own keyboard ("COM0: on
    // line 1"), empty where it does not; and the rate it gives.
    char local_mark[40] = "";
    std::uint32_t rate_written = 0;
};
extern DropFileFacts drop_file;

// "DOOR.SYS", "DORINFOn.DEF", ...; "none" for DROP_NONE.
const char* drop_layout_name(DropLayout layout);
// What a quirk is, in a few words.
const char* drop_quirk_text(DropQuirk quirk);

// Reads `path` (or "DOOR.SYS" when empty) in the DOOR.SYS layout. Returns 1
// when all 36 lines were read, 0 when the file could not be opened or ended
// early.
int read_door_sys(const char* path);
// Finds and reads the drop file without ending the door: true when one was
// read. A path names its layout by its file name in any case (DOOR32.SYS,
// CHAIN.TXT, BBSDEV.DRP, SFDOORS.DAT, CALLINFO.BBS, TRIBBS.SYS); any other
// path is read as DOOR.SYS, then as DORINFOn.DEF. Without a path: the file
// that $BBSDEV_DRP names, then DOOR.SYS, DORINFOn.DEF, DOOR32.SYS,
// CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS, TRIBBS.SYS and BBSDEV.DRP in the
// current folder, each in any case. TANDREL_NODE gives n.
bool read_drop_file(const char* path);
// What read_drop_file(path) looked for, in a sentence for the sysop.
void drop_file_sought(const char* path, char* out, std::size_t size);
// read_drop_file, ending the process with 101 (and saying what was looked
// for) when no file can be read.
void load_drop_file(const char* path);
