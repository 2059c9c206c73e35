// Playing a caller's steps against a running door.
#include "tests/caller_steps.h"

#include <cstdio>
#include <sstream>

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

namespace {

// Whether the text the step waited for stands where it should; `since` is
// where the step's bytes began, and the text has just been found.
bool stands_where(const DoorProcess& door, const CallerStep& step, std::size_t since) {
    std::size_t at = door.seen - step.expect.size();
    switch (step.where) {
    case Arrives::first:
        return at == since;
    case Arrives::last:
        return door.seen == door.received.size();
    case Arrives::alone:
        return at == since && door.seen == door.received.size();
    default:
        return true;
    }
}

}  // namespace

::testing::AssertionResult play(DoorProcess& door, const std::vector<CallerStep>& steps,
                                const Typist& type) {
    std::ostringstream failures;
    bool failed = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const CallerStep& step = steps[i];
        std::size_t since = door.seen;
        if (!step.keys.empty()) {
            if (type)
                type(step.keys);
            else
                door.send(step.keys);
        }
        std::ostringstream head;
        head << "step " << i + 1 << " (typed \"" << printable(step.keys) << "\"): ";
        if (step.where == Arrives::to_the_end) {
            std::string rest = door.read_to_end();
            if (rest != step.expect) {
                failures << head.str() << "the rest was \"" << printable(rest)
                         << "\"\n  expected \"" << printable(step.expect) << "\"\n";
                failed = true;
            }
            continue;
        }
        if (!door.expect(step.expect)) {
            failures << head.str() << "waited for \"" << printable(step.expect)
                     << "\"\n  came \"" << printable(door.received.substr(since)) << "\"\n";
            return ::testing::AssertionFailure() << failures.str();
        }
        if (!stands_where(door, step, since)) {
            failures << head.str() << "\"" << printable(step.expect)
                     << "\" is not where the step says\n  came \""
                     << printable(door.received.substr(since)) << "\"\n";
            failed = true;
        }
    }
    if (failed)
        return ::testing::AssertionFailure() << failures.str();
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
