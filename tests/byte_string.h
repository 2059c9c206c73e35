// Strings of byte values, for the protocol and key bytes the tests send.
#pragma once

#include <initializer_list>
#include <string>

namespace testbytes {

inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

}  // namespace testbytes
