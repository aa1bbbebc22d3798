/*
 * Helpers for the date and time tests. showDateTime prints a value as fixed-width text, dateTime
 * builds a value from calendar parts, and ScopedTimeZone swaps the TZ variable for the life of a
 * scope.
 */
#pragma once

#include "platform/core/DateTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

// "yyyy-mm-dd hh:nn:ss.zzz", so a failing comparison shows which part is off.
inline std::string showDateTime(platform::TDateTime value)
{
    const platform::DateParts d = platform::decodeDate(value);
    const platform::TimeParts t = platform::decodeTime(value);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, t.hour, t.minute,
                  t.second, t.msec);
    return text;
}

inline platform::TDateTime dateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                    int msec = 0)
{
    // .value() throws std::bad_optional_access on an invalid part, so a mistyped test date fails
    // at once.
    return platform::composeDateTime(platform::encodeDate(year, month, day).value(),
                                     platform::encodeTime(hour, minute, second, msec).value());
}

// Sets TZ for the life of the object.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The old value is saved only when TZ was set, so the destructor can tell an unset TZ from
        // one it must restore. tzset then makes the C library reread TZ; without it, local-time
        // conversions would keep the old zone.
        if (const char* old = std::getenv("TZ")) {
            m_previous = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        // Restores the saved zone, or removes TZ if none was saved, and calls tzset again for the
        // same reason.
        if (m_previous) {
            ::setenv("TZ", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // Copying is deleted so that the previous zone is restored exactly once.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

} // namespace testsupport
