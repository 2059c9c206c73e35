// Names for the cases of parameterised tests, taken from the tables' own
// `name` fields, so a case keeps its name from build to build and a
// failure says which case it was.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testcase {

// The case's name with every character that is no letter or digit made
// "_", as GoogleTest allows only those in a name.
template <class Case>
std::string name(const ::testing::TestParamInfo<Case>& info) {
    std::string text;
    for (const char* p = info.param.name; *p; ++p)
        text += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return text;
}

}  // namespace testcase
