#pragma once

// Text helpers shared by the listing parser's sources. ASCII only: listing bytes of other
// encodings pass through unchanged and never reach <cctype> with a negative value.
#include "platform/core/Text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ftp::listtext {

inline bool isControlOrSpace(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline char upperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upper(std::string_view s)
{
    return platform::upperAscii(s);
}

// Drops leading and trailing characters up to and including the space.
inline std::string_view trim(std::string_view s)
{
    while (!s.empty() && isControlOrSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isControlOrSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The count characters from 1-based position first; shorter or empty near the end of the text.
inline std::string_view copy(std::string_view s, std::size_t first, std::size_t count)
{
    if (first < 1 || first > s.size()) {
        return {};
    }
    return s.substr(first - 1, count);
}

inline std::string removeChar(std::string_view s, char drop)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != drop) {
            out += c;
        }
    }
    return out;
}

// An optional sign and decimal digits, nothing else; nothing when it overflows.
inline std::optional<std::int64_t> toInt64(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const std::uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (char c : s) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (negative) {
        return value == limit ? INT64_MIN : -static_cast<std::int64_t>(value);
    }
    return static_cast<std::int64_t>(value);
}

inline std::int64_t toInt64Def(std::string_view s, std::int64_t fallback)
{
    return toInt64(s).value_or(fallback);
}

inline int toIntDef(std::string_view s, int fallback)
{
    const auto v = toInt64(s);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) {
        return fallback;
    }
    return static_cast<int>(*v);
}

// Splits at spaces, a run of spaces being one separator; each piece trimmed. ends, when
// given, receives where each piece ends in s (the position of the space after it).
inline std::vector<std::string> splitColumns(std::string_view s, std::vector<std::size_t>* ends = nullptr)
{
    std::vector<std::string> columns;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (s[pos] == ' ') {
            ++pos;
            continue;
        }
        const std::size_t end = std::min(s.find(' ', pos), s.size());
        columns.emplace_back(trim(s.substr(pos, end - pos)));
        if (ends) {
            ends->push_back(end);
        }
        pos = end;
    }
    return columns;
}

// Takes the first blank-separated word off the front of s.
inline std::string_view fetchWord(std::string_view& s)
{
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < s.size() && !isBlank(s[end])) {
        ++end;
    }
    const std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

} // namespace ftp::listtext
