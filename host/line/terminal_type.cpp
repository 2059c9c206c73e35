// Telling xterm-like terminal types from ANSI-BBS ones.
#include "host/line/terminal_type.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace host {

namespace {
bool starts(const char* s, const char* prefix) {
    return strncasecmp(s, prefix, std::strlen(prefix)) == 0;
}
}  // namespace

bool speaks_utf8(const char* type) {
    if (starts(type, "vt"))
        return std::isdigit(static_cast<unsigned char>(type[2])) != 0;
    for (const char* family : {"xterm", "linux", "screen", "tmux"})
        if (starts(type, family))
            return true;
    return false;
}

}  // namespace host
