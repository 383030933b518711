// Letter case of settings names, as Windows compares them: ASCII letters only, so no byte of UTF-8
// text but an ASCII letter ever changes.
#pragma once

#include <algorithm>
#include <string_view>

namespace morvane::profile {

inline char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

}  // namespace morvane::profile
