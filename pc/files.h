// Opening files for the door's C library. An open never waits (a FIFO with
// nobody at the other end would hold it for ever) and the file is never
// passed on to programs the door starts.
#pragma once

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

}  // namespace pc
