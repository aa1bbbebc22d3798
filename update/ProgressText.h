#pragma once

#include <cstdint>
#include <string>

// The texts and gauge value of the transfer progress display, without a screen.
namespace update {

// The separators numbers are shown with, from the user's locale (LC_NUMERIC).
struct NumberFormat
{
    std::string thousands = ",";
    std::string decimal = ".";
};

// The separators of the locale the environment names (LC_ALL, LC_NUMERIC, LANG); the POSIX
// locale's when that cannot be loaded. Thousands fall back to none, as POSIX has.
NumberFormat numberFormatFromEnvironment();

// "##,###,##0": thousands grouped, no decimals.
std::string formatGrouped(std::int64_t value, const NumberFormat& fmt);

// "0.00": two decimals with the locale's decimal separator.
std::string formatTwoDecimals(double value, const NumberFormat& fmt);

struct ProgressState
{
    double transferRate = 0; // KB/s, kept from one call to the next
};

struct ProgressTexts
{
    std::string counter; // lblcontador
    std::string status;  // lblstatus
    int gauge = 0;       // 0..100
};

// One progress event: fileSize is CurrentFileSize (-1 when the server gave none),
// elapsedDays the time since the transfer began.
ProgressTexts progressTexts(std::int32_t fileSize, std::int64_t workCount, double elapsedDays, ProgressState& state,
                            const NumberFormat& fmt);

// The counter's text at the end of a transfer; lastWorkCount stands in for a size of 0 or one the server did not give.
std::string endCounterText(std::int32_t fileSize, std::int64_t lastWorkCount, const NumberFormat& fmt);

} // namespace update
