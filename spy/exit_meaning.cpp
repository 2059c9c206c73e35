// The meanings of the doors' exit codes.
#include "spy/exit_meaning.h"

#include <cstring>

namespace spy_tool {

namespace {

const char* meaning(int code) {
    switch (code) {
    case 0: return "the door ended normally";
    case 100: return "the sysop ended the door";
    case 101: return "no drop file could be opened";
    case 102: return "nobody typed within the inactivity limit";
    case 103: return "the caller's time ran out";
    case 104: return "the port has no line";
    case 105: return "carrier lost, or the sysop hung up";
    default: return nullptr;
    }
}

}  // namespace

std::string how_it_ended(const host::spy::End& end) {
    if (end.by_signal)
        return "was killed by signal " + std::to_string(end.number) + " (" +
               strsignal(end.number) + ")";
    std::string text = "ended with " + std::to_string(end.number);
    if (const char* m = meaning(end.number))
        text += std::string(": ") + m;
    return text;
}

}  // namespace spy_tool
