// What the caller's steps share: their messages and where a text stands.
#include "tests/caller_steps.h"

#include <cstdio>

namespace e2e {

std::string printable(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else if (c == '\r' || c == '\n') {
            text += c == '\r' ? "\\r" : "\\n";
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

bool stands_where(const std::string& received, std::size_t seen, const CallerStep& step,
                  std::size_t since) {
    std::size_t at = seen - step.expect.size();
    switch (step.where) {
    case Arrives::first:
        return at == since;
    case Arrives::last:
        return seen == received.size();
    case Arrives::alone:
        return at == since && seen == received.size();
    default:
        return true;
    }
}

}  // namespace e2e
