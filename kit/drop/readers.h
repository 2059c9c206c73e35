// One reader a layout. Each reads the file `name` as given into `door`,
// and says whether it could.
#pragma once

namespace drop {

enum class Read {
    missing,  // the file could not be opened: nothing changed
    short_file,  // DOOR.SYS only: it ended before its last line
    done,
    refused,  // read, but unusable; drop_file.refusal says why
};

Read read_door_sys_file(const char* name);
Read read_dorinfo(const char* name);
Read read_door32(const char* name);
Read read_chain_txt(const char* name);
Read read_bbsdev(const char* name);
Read read_sfdoors(const char* name);
Read read_callinfo(const char* name);
Read read_tribbs(const char* name);

}  // namespace drop
