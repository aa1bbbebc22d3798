#include "platform/core/LocaleFormat.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <array>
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
    if (locale_t locale = newlocale(LC_TIME_MASK, "", nullptr))
        return LocaleHandle(locale);
    return LocaleHandle(newlocale(LC_TIME_MASK, "C", nullptr));
}

std::string formatted(TDateTime value, nl_item format)
{
    const LocaleHandle locale = userTimeLocale();
    if (!locale)
        return {};
    const DateParts d = decodeDate(value);
    const TimeParts t = decodeTime(value);
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    // Fills in the weekday and day of the year for formats that name them.
    std::tm normalised = tm;
    if (timegm(&normalised) != static_cast<time_t>(-1)) {
        tm.tm_wday = normalised.tm_wday;
        tm.tm_yday = normalised.tm_yday;
    }
    const char* pattern = nl_langinfo_l(format, locale.get());
    std::array<char, 256> buffer{};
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
