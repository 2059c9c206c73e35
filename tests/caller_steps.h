// A caller's run through a door as a table of steps: each step types some
// keys and then waits for what the door sends back, so a test reads as the
// dialogue it checks. Any end-to-end test that plays a caller (on the line,
// or as the sysop typing through a view) writes its steps this way.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace e2e {

// Where a step's awaited text must stand among what arrives in that step.
enum class Arrives {
    somewhere,   // anywhere after the previous step's text
    first,       // at the start of what arrived in the step
    last,        // at the end of all that has arrived
    alone,       // all that arrived in the step, and nothing else
    to_the_end,  // all that arrives from here until the door closes the line
};

struct CallerStep {
    std::string keys;    // typed first; empty for none
    std::string expect;  // then waited for on the caller's line
    Arrives where = Arrives::somewhere;
};

// Types a step's keys: on the caller's line unless the test says otherwise
// (a sysop's keys through a terminal, for instance).
using Typist = std::function<void(const std::string& keys)>;

// Plays `steps` in order. A text that does not arrive ends the run there;
// one that arrives in the wrong place is reported and the run goes on. The
// failure names each step that failed, with the bytes that came.
::testing::AssertionResult play(DoorProcess& door, const std::vector<CallerStep>& steps,
                                const Typist& type = nullptr);

// `bytes` as C would write them (\r, \n, \xNN), for messages.
std::string printable(const std::string& bytes);

}  // namespace e2e
