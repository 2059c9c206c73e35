// A caller's run through a door as a table of steps: each step types some
// keys and then waits for what the door sends back, so a test reads as the
// dialogue it checks. Any end-to-end test that plays a caller (on the line,
// on a terminal, or as the sysop typing through a view) writes its steps
// this way.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// Where a step's awaited text must stand among what arrives in that step.
enum class Arrives {
    somewhere,  // anywhere after the previous step's text
    first,      // at the start of what arrived in the step
    last,       // at the end of all that has arrived
    alone,      // all that arrived in the step, and nothing else
};

struct CallerStep {
    std::string keys;    // typed first; empty for none
    std::string expect;  // then waited for at the caller's end
    Arrives where = Arrives::somewhere;
};

// Types a step's keys, when they go elsewhere than the caller's end (a
// sysop's keys through a terminal, for instance).
using Typist = std::function<void(const std::string& keys)>;

// `bytes` as C would write them (\r, \n, \xNN), for messages.
std::string printable(const std::string& bytes);

// Whether the text a step waited for, just found, stands where the step
// says; the step's bytes began at `since`.
bool stands_where(const std::string& received, std::size_t seen, const CallerStep& step,
                  std::size_t since);

// Plays `steps` in order at a caller's end: a door's line (DoorProcess) or
// anything else that can `send` keys, `expect` text, and keeps all it
// `received` and where the last text it expected ended (`seen`). A text
// that does not arrive ends the run there; one that arrives in the wrong
// place is reported and the run goes on. The failure names each step that
// failed, with the bytes that came.
template <class CallerEnd>
::testing::AssertionResult play(CallerEnd& end, const std::vector<CallerStep>& steps,
                                const Typist& type = nullptr) {
    std::ostringstream failures;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const CallerStep& step = steps[i];
        std::size_t since = end.seen;
        if (!step.keys.empty()) {
            if (type)
                type(step.keys);
            else
                end.send(step.keys);
        }
        std::ostringstream head;
        head << "step " << i + 1 << " (typed \"" << printable(step.keys) << "\"): ";
        if (!end.expect(step.expect)) {
            failures << head.str() << "waited for \"" << printable(step.expect) << "\"\n  came \""
                     << printable(end.received.substr(since)) << "\"\n";
            return ::testing::AssertionFailure() << failures.str();
        }
        if (!stands_where(end.received, end.seen, step, since))
            failures << head.str() << "\"" << printable(step.expect)
                     << "\" is not where the step says\n  came \""
                     << printable(end.received.substr(since)) << "\"\n";
    }
    if (!failures.str().empty())
        return ::testing::AssertionFailure() << failures.str();
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
