// Conversions of date-time values; filled in with the listing parser.
#include "platform/core/DateTime.h"
