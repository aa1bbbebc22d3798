#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>

// Date-time values as the program keeps them: a floating-point count of days since
// 30 December 1899, the fraction being the time of day.
namespace platform {

using TDateTime = double;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = HoursPerDay * 60;
constexpr long long MSecsPerDay = 24LL * 60 * 60 * 1000;

struct DateParts
{
    int year = 1899;
    int month = 12;
    int day = 30;
    bool operator==(const DateParts&) const = default;
};

struct TimeParts
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    bool operator==(const TimeParts&) const = default;
};

bool isLeapYear(int year);
// 0 for a month outside 1..12.
int daysInMonth(int year, int month);

// Whole days for a date of years 1..9999; nothing for a date the calendar does not have.
std::optional<TDateTime> encodeDate(int year, int month, int day);
// The fraction of a day; nothing unless 0<=hour<24, 0<=minute<60, 0<=second<60, 0<=msec<1000.
std::optional<TDateTime> encodeTime(int hour, int minute, int second, int msec);
// Date plus time, keeping the time on the right day for dates before 30 December 1899.
TDateTime composeDateTime(TDateTime date, TDateTime time);

// Inverse of the above, to the nearest millisecond.
DateParts decodeDate(TDateTime value);
TimeParts decodeTime(TDateTime value);

// Local-time conversions of system time stamps.
TDateTime fromTimeT(std::time_t seconds, int msec = 0);
TDateTime fromSystemTime(std::chrono::system_clock::time_point tp);
TDateTime fromFileTime(std::filesystem::file_time_type ft);
// Local date-time back to system time; nothing for values outside years 1..9999.
std::optional<std::chrono::system_clock::time_point> toSystemTime(TDateTime value);
std::optional<std::filesystem::file_time_type> toFileTime(TDateTime value);

// The current local date-time, from the system clock unless a test replaced it.
TDateTime now();
// now() without the time of day.
TDateTime today();

using NowSource = std::function<TDateTime()>;
// Replaces the source of now() and returns the one it had; an empty function means the system clock.
NowSource setNowSource(NowSource source);

// Fixes now() for the lifetime of the object (tests).
class FixedClock
{
public:
    explicit FixedClock(TDateTime fixedNow);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    NowSource m_previous;
};

} // namespace platform
