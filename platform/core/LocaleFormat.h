#pragma once

#include "platform/core/DateTime.h"

#include <string>

// Dates and times in the user's own formats: the environment's LC_TIME category (LC_ALL, then
// LC_TIME, then LANG), read at each call so that a change of the environment takes effect.
// A locale the system does not have falls back to the POSIX one, as setlocale would.
namespace platform {

// The locale's short date format (LC_TIME d_fmt), e.g. "07/03/2024" in pt_BR.
std::string shortDateText(TDateTime value);
// The locale's long time format (LC_TIME t_fmt), e.g. "14:05:09" in pt_BR, "02:05:09 PM" in en_US.
std::string longTimeText(TDateTime value);

} // namespace platform
