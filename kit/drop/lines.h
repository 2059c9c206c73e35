// The lines of a drop file of the newer layouts, read whole before they are
// taken apart, so that a field may depend on another line. One buffer for
// the whole kit: it reads one file at a time.
#pragma once

#include <cstdint>

namespace drop {

constexpr int kMaxLines = 40;

// Reads the first kMaxLines lines of `name`, each whole and cut to the work
// buffer; false when it cannot be opened.
bool read_lines(const char* name);
// How many lines the last read_lines found.
int line_count();
// Line n (from 1) without its line end, to be taken apart in place; ""
// past the end of the file.
char* line(int n);
// Hands each line read to store, in order: a field whose line the file
// does not have keeps its value.
void each_line(void (*store)(int n, char* text));
// A screen side as the record holds it: 0 (unknown) unless 1 to 65535.
std::uint16_t screen_side(const char* text);

}  // namespace drop
