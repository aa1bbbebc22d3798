#include "platform/core/Wildcard.h"

#include <cctype>
#include <cstddef>

namespace platform {

namespace {

bool sameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Iterative glob with single backtracking point: linear in practice, no recursion depth
// to exhaust on hostile masks.
bool globMatch(std::string_view mask, std::string_view name)
{
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || sameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

bool wildcardMatch(std::string_view mask, std::string_view name)
{
    if (globMatch(mask, name))
        return true;
    // "x.*" also stands for "x" with no extension at all.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return globMatch(mask.substr(0, mask.size() - 2), name);
    return false;
}

} // namespace platform
