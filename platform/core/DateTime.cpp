/*
 * Converts between TDateTime, a double counted in days with a serial offset of UnixEpochSerial to
 * 1970, and calendar parts, time_t, system_clock and file_clock. daysFromCivil and civilFromDays
 * do proleptic Gregorian day arithmetic relative to 1970; toStamp is the single step that turns a
 * value into whole milliseconds, and decodeDate, decodeTime and today all read its result. now()
 * can be replaced through setNowSource, and FixedClock installs a constant and restores the
 * previous source on destruction.
 */
#include "platform/core/DateTime.h"

#include <cerrno>
#include <cmath>
#include <utility>

namespace platform {

namespace {

// Days from 30 December 1899 to 1 January 1970.
constexpr long long UnixEpochSerial = 25569;

// Proleptic Gregorian day count relative to 1 January 1970.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // January and February count as months 13 and 14 of the year before, so a leap day falls at
    // the end of the shifted year.
    y -= m <= 2;
    // Floor division by 400 that also holds for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: 1 March gives 0, 1 January gives 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

DateParts civilFromDays(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Moves January and February back into their own year.
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Milliseconds in the value, split into a signed day and an unsigned time of day, the way
// negative values are laid out (day -1.25 is 29 December 1899 06:00).
struct Stamp
{
    long long day;
    long long msOfDay;
};

Stamp toStamp(TDateTime value)
{
    // A non-finite value, or one beyond 1e10 days, reads as day 0 at 00:00.
    if (!std::isfinite(value) || std::fabs(value) > 1e10) {
        return {0, 0};
    }
    // Rounding to the nearest millisecond keeps a double's tiny error from dropping a time to the
    // millisecond below.
    const long long ms = std::llround(value * static_cast<double>(MSecsPerDay));
    const long long absMs = ms < 0 ? -ms : ms;
    // The day truncates toward zero and the time of day uses the magnitude: -1.25 gives day -1 and
    // a quarter of MSecsPerDay, that is 06:00.
    return {ms / MSecsPerDay, absMs % MSecsPerDay};
}

NowSource& nowSource()
{
    // Constructed on first use; every caller shares this one source.
    static NowSource source;
    return source;
}

} // namespace

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::optional<TDateTime> encodeDate(int year, int month, int day)
{
    // daysInMonth returns 0 for a month outside 1..12, so the day check rejects a bad month as
    // well.
    if (year < 1 || year > 9999 || day < 1 || day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    // 1 January 1970 gives 0 + 25569.
    const long long days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + UnixEpochSerial;
    return static_cast<TDateTime>(days);
}

std::optional<TDateTime> encodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 ||
        msec >= 1000) {
        return std::nullopt;
    }
    const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    // 06:00:00.000 gives 21600000 ms over MSecsPerDay.
    return static_cast<TDateTime>(ms) / static_cast<TDateTime>(MSecsPerDay);
}

TDateTime composeDateTime(TDateTime date, TDateTime time)
{
    // For a negative date the time is subtracted, matching toStamp: -1 with 0.25 gives -1.25, read
    // back as day -1 at 06:00.
    return date < 0 ? date - time : date + time;
}

DateParts decodeDate(TDateTime value)
{
    return civilFromDays(toStamp(value).day - UnixEpochSerial);
}

TimeParts decodeTime(TDateTime value)
{
    long long ms = toStamp(value).msOfDay;
    TimeParts t;
    t.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

TDateTime fromTimeT(std::time_t seconds, int msec)
{
    std::tm local{};
    // Local time zone; a failed conversion gives 0.
    if (localtime_r(&seconds, &local) == nullptr) {
        return 0;
    }
    // A year outside 1..9999 makes encodeDate fail, and the result is 0.
    const auto date = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second shows as :60; keep it inside the minute.
    const auto time = encodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, msec);
    if (!date || !time) {
        return 0;
    }
    return composeDateTime(*date, *time);
}

TDateTime fromSystemTime(std::chrono::system_clock::time_point tp)
{
    using namespace std::chrono;
    // floor, not truncation, keeps msec in 0..999 for time points before 1970.
    const auto secs = floor<seconds>(tp);
    const auto msec = duration_cast<milliseconds>(tp - secs).count();
    return fromTimeT(system_clock::to_time_t(secs), static_cast<int>(msec));
}

TDateTime fromFileTime(std::filesystem::file_time_type ft)
{
    using namespace std::chrono;
    return fromSystemTime(time_point_cast<system_clock::duration>(file_clock::to_sys(ft)));
}

std::optional<std::chrono::system_clock::time_point> toSystemTime(TDateTime value)
{
    // encodeDate(1, 1, 1) gives -693593 and 31 December 9999 gives 2958465, so only dates
    // encodeDate can make get through.
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0) {
        return std::nullopt;
    }
    const DateParts d = decodeDate(value);
    const TimeParts t = decodeTime(value);
    std::tm local{};
    local.tm_year = d.year - 1900;
    local.tm_mon = d.month - 1;
    local.tm_mday = d.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    // -1 lets mktime work out daylight saving itself.
    local.tm_isdst = -1;
    errno = 0;
    const std::time_t secs = std::mktime(&local);
    // -1 is also a valid result, one second before 1970, so it counts as failure only when errno
    // is set.
    if (secs == static_cast<std::time_t>(-1) && errno != 0) {
        return std::nullopt;
    }
    // mktime has only whole seconds, so the milliseconds are added back.
    return std::chrono::system_clock::from_time_t(secs) + std::chrono::milliseconds(t.msec);
}

std::optional<std::filesystem::file_time_type> toFileTime(TDateTime value)
{
    using namespace std::chrono;
    const auto sys = toSystemTime(value);
    if (!sys) {
        return std::nullopt;
    }
    return time_point_cast<std::filesystem::file_time_type::duration>(file_clock::from_sys(*sys));
}

TDateTime now()
{
    // An empty source falls back to the system clock.
    if (const NowSource& source = nowSource()) {
        return source();
    }
    return fromSystemTime(std::chrono::system_clock::now());
}

TDateTime today()
{
    const TDateTime value = now();
    // The whole-day part, truncated toward zero as toStamp does.
    return static_cast<TDateTime>(toStamp(value).day);
}

NowSource setNowSource(NowSource source)
{
    // Returns the source it replaces so the caller can put it back.
    return std::exchange(nowSource(), std::move(source));
}

// Nested FixedClocks put their sources back in reverse order as they are destroyed.
FixedClock::FixedClock(TDateTime fixedNow) : m_previous(setNowSource([fixedNow] { return fixedNow; })) {}

FixedClock::~FixedClock()
{
    setNowSource(std::move(m_previous));
}

} // namespace platform
