/*
 * Converts UTF-8 text to single-byte Windows-1252, one output byte per character. toWindows1252
 * walks the input and copies ASCII directly. At any other position it asks decode for a
 * well-formed sequence and its code point, then asks encode for the target byte. A position that
 * does not decode is copied as one raw byte, and the walk goes on at the next byte.
 */
#include "platform/core/Windows1252.h"

#include <array>
#include <cstdint>

namespace platform {

namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char32_t, 32> highControls = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encode(char32_t cp)
{
    // Below 0x80 and from 0xA0 to 0xFF the code point equals its byte, e.g. U+00E9 becomes 0xE9;
    // anything else is looked up among the 0x80..0x9F entries.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (std::size_t i = 0; i < highControls.size(); ++i)
        if (highControls[i] == cp && cp != 0)
            return static_cast<char>(0x80 + i);
    // Code points 0x80..0x9F themselves land here, as does every character outside the table.
    return '?';
}

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when it is not one.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    std::size_t length;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::array<char32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is not below 0x80, so the length is 2.
    // E0 80 80 gives 0, which is below 0x800, so it is rejected.
    if (cp < smallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string toWindows1252(std::string_view utf8)
{
    std::string out;
    // Output never outgrows the input: each character consumes at least one input byte and adds
    // exactly one output byte.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        if (const std::size_t length = decode(utf8, i, cp)) {
            out += encode(cp);
            i += length;
        } else {
            out += static_cast<char>(b);
            ++i;
        }
    }
    return out;
}

} // namespace platform
