#pragma once

// Date-time values as the program keeps them: a floating-point count of days since
// 30 December 1899, the fraction being the time of day.
namespace platform {

using TDateTime = double;

} // namespace platform
