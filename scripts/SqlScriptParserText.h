#pragma once

#include "platform/core/Text.h"

#include <string>
#include <string_view>

namespace scripts {

// Blanks in the splitter's sense: every character code from 0 to 32.
inline bool isBlankChar(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

using platform::upperAscii;

inline std::string_view trimBlanks(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isBlankChar(s[b]))
        ++b;
    while (e > b && isBlankChar(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace scripts
