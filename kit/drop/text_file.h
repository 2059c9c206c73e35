// A drop file read as DOS text mode reads it: CR LF as one line feed, and
// Ctrl-Z as the end of the file, so that files written with CR LF or with
// LF alone give the same lines.
#pragma once

#include <cstddef>
#include <cstdio>

namespace drop {

// Holds the work buffer's size: every line and every file name fits it.
constexpr std::size_t kWorkSize = 180;

struct TextFile {
    std::FILE* file;
    bool ended;
};

// Opens `name` for reading. A FIFO, a directory or a device is refused
// with a word to the sysop (once a name and a loading), not read.
bool open_text(TextFile& t, const char* name);
void close_text(TextFile& t);
// Each loading of a drop file reports a refused name afresh.
void forget_refusals();

// The C library's line read: at most limit - 1 characters, stopping after
// a line feed, which stays on the line; the rest of a longer line is the
// next line. Null when nothing was read.
char* text_gets(char* buf, int limit, TextFile& t);
// A whole line without its line end, cut to size - 1 characters: the rest
// of a longer line is skipped, so the lines after it keep their places.
// Null at the end of the file.
char* text_line(char* buf, std::size_t size, TextFile& t);

}  // namespace drop
