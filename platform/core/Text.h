#pragma once

#include <string>
#include <string_view>

namespace platform {

// Keywords, names and parameter names are ASCII; other bytes stay as they are, so UTF-8
// text is never split or changed.
inline std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The text without the given characters at either end.
inline std::string trimmed(std::string_view s, std::string_view chars = " \t\r\n")
{
    const std::size_t first = s.find_first_not_of(chars);
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(chars) - first + 1));
}

} // namespace platform
