/*
 * Builds the Portuguese progress texts and the gauge value for a transfer, formatting numbers with
 * the separators of the user's numeric locale. numberFormatFromEnvironment produces a NumberFormat
 * that callers pass in. progressTexts turns each progress event into the counter and status texts
 * and keeps the last transfer rate in ProgressState, so a call with no elapsed time repeats that
 * rate. endCounterText gives the final counter.
 */
#include "update/ProgressText.h"

#include "platform/core/DateTime.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

namespace update {

NumberFormat numberFormatFromEnvironment()
{
    // Both fields are set here, overriding the struct's comma default, so a locale that fails to
    // load yields no grouping and a period.
    NumberFormat fmt{"", "."};
    locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return fmt;
    fmt.thousands = std::string(::nl_langinfo_l(THOUSEP, loc));
    fmt.decimal = std::string(::nl_langinfo_l(RADIXCHAR, loc));
    ::freelocale(loc);
    if (fmt.decimal.empty())
        fmt.decimal = std::string(1, '.');
    return fmt;
}

std::string formatGrouped(std::int64_t value, const NumberFormat& fmt)
{
    const bool negative = value < 0;
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN, whose negation overflows int64,
    // still yields its digits.
    std::string digits = std::to_string(negative ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value));
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A separator goes before each digit whose remaining count is a multiple of three: for
        // 1234567 (n=7) that is before indices 1 and 4, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += fmt.thousands;
        out += digits[i];
    }
    return negative ? std::string("-") + out : out;
}

std::string formatTwoDecimals(double value, const NumberFormat& fmt)
{
    // NaN or infinity would print as letters rather than digits, so they are shown as 0.00.
    if (!std::isfinite(value))
        value = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string s = buf;
    if (const auto dot = s.find('.'); dot != std::string::npos)
        s.replace(dot, 1, fmt.decimal);
    return s;
}

namespace {

std::int64_t kilobytes(std::int64_t bytes)
{
    return bytes / 1024;
}

} // namespace

ProgressTexts progressTexts(std::int32_t fileSize, std::int64_t workCount, double elapsedDays, ProgressState& state,
                            const NumberFormat& fmt)
{
    ProgressTexts out;
    // Only the fraction of a day is decoded, so whole days of elapsed time are dropped.
    const platform::TimeParts t = platform::decodeTime(elapsedDays - std::floor(elapsedDays));
    // Kept in 16 bits: the count wraps after about 18 hours, as the display always did.
    const auto secs = static_cast<std::uint16_t>(t.hour * 3600 + t.minute * 60 + t.second);
    const double elapsedSeconds = secs + t.msec / 1000.0;

    const std::string done = formatGrouped(kilobytes(workCount), fmt);
    // A size of 0 or one the server did not give has no meaningful total or percentage.
    if (fileSize > 0) {
        out.counter = std::string("Transferidos: ") + done + std::string(" Kb de ") +
                      formatGrouped(kilobytes(fileSize), fmt) + " Kb";
        // For example, fileSize 2000000 and workCount 500000 give 25; results outside 0..100 are
        // clamped.
        const double percent = (100.0 / fileSize) * static_cast<double>(workCount);
        out.gauge = percent >= 100 ? 100 : percent <= 0 ? 0 : static_cast<int>(percent);
    } else {
        out.counter = std::string("Transferidos: ") + done + " Kb";
        out.gauge = 0;
    }

    std::string timeText;
    if (elapsedSeconds > 0) {
        // The rate is kilobytes per wrapped second; when no time has passed, the previous rate in
        // state is shown and the time text stays empty.
        state.transferRate = (static_cast<double>(workCount) / 1024) / elapsedSeconds;
        char buf[64];
        // %2d pads with spaces rather than zeros, so 65 seconds shows as " 0: 1: 5".
        std::snprintf(buf, sizeof buf, "%2d:%2d:%2d", secs / 3600, (secs / 60) % 60, secs % 60);
        timeText = std::string("Tempo de download ") + buf;
    }
    out.status = std::string("Taxa de Transferencia: ") + formatTwoDecimals(state.transferRate, fmt) +
                 std::string(" KB/s; ") + timeText;
    return out;
}

std::string endCounterText(std::int32_t fileSize, std::int64_t lastWorkCount, const NumberFormat& fmt)
{
    const std::int64_t bytes = fileSize > 0 ? fileSize : lastWorkCount;
    return "Transferidos: " + formatGrouped(kilobytes(bytes), fmt) + " Kb";
}

} // namespace update
