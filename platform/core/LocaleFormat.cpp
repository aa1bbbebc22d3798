/*
 * Formats a date-time in the user's LC_TIME locale. Each call opens a fresh locale from the
 * environment, converts the value to local broken-down time through the system clock, and fills in
 * the locale's own strftime pattern. A failure at any step gives an empty string.
 */
#include "platform/core/LocaleFormat.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <array>
#include <chrono>
#include <ctime>
#include <memory>

namespace platform {

namespace {

struct LocaleFree
{
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

LocaleHandle userTimeLocale()
{
    // An empty locale name reads the environment; if it names no installed locale, "C" is used
    // instead.
    if (locale_t locale = newlocale(LC_TIME_MASK, "", nullptr))
        return LocaleHandle(locale);
    return LocaleHandle(newlocale(LC_TIME_MASK, "C", nullptr));
}

std::string formatted(TDateTime value, nl_item format)
{
    const LocaleHandle locale = userTimeLocale();
    if (!locale)
        return {};
    // Through the system time, so that the weekday and the day of the year are known too.
    const auto moment = toSystemTime(value);
    if (!moment)
        return {};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*moment);
    std::tm tm{};
    if (!localtime_r(&seconds, &tm))
        return {};
    const char* pattern = nl_langinfo_l(format, locale.get());
    std::array<char, 256> buffer{};
    // strftime_l returns 0 when the text does not fit in 256 bytes, which yields an empty string.
    const std::size_t length = strftime_l(buffer.data(), buffer.size(), pattern, &tm, locale.get());
    return std::string(buffer.data(), length);
}

} // namespace

std::string shortDateText(TDateTime value)
{
    return formatted(value, D_FMT);
}

std::string longTimeText(TDateTime value)
{
    return formatted(value, T_FMT);
}

} // namespace platform
