// The caller's line of a port in words, for the sysop's report: what
// TANDREL_COMn and TANDREL_TERMn chose, what the door's standard
// descriptors and the drop file's handle are, and what looks wrong there.
#pragma once

#include <cstddef>

namespace host {

// Lines of text, each "  " label and words, into out; with `problems`,
// only what looks wrong, each "  - " and a sentence. Returns the length.
std::size_t describe_line(int port, int handle, bool problems, char* out, std::size_t size);

}  // namespace host
