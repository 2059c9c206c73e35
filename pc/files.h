// Opening files for the door's C library. An open never waits (a FIFO with
// nobody at the other end would hold it for ever) and the file is never
// passed on to programs the door starts. File names are looked up as DOS
// looks them up, in any case, when asked.
#pragma once

#include <cstddef>
#include <cstdio>

namespace pc {

enum class OpenResult { opened, failed, not_a_file };

// Opens a regular file for reading in binary mode. Anything else (a FIFO,
// a directory, a device) is closed again and reported as not_a_file.
std::FILE* open_for_reading(const char* name, OpenResult* result);
// Opens a file for appending in binary mode, creating a regular file when
// there is none. A character device (/dev/null) is taken too; null for
// anything else, or when it cannot be opened.
std::FILE* open_for_appending(const char* name);

// The names in the folder of `name` (its directories, or the current
// folder) that spell its last part in another case, in a fixed order, one
// a call: `index` counts from 0. Stores the path, with the folder as
// `name` gives it, in found; false when there are no more.
bool other_case(const char* name, int index, char* found, std::size_t size);
// The current folder, for messages; "." when it cannot be told.
void current_folder(char* out, std::size_t size);

}  // namespace pc
