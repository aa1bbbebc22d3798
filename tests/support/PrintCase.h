#pragma once

#include <ostream>

// Parameterised tests already name each case; this makes GoogleTest print that name instead
// of the case's bytes. Use beside the case struct, in its namespace.
#define QUENBY_PRINT_CASE_BY_NAME(Case)                                                                                \
    [[maybe_unused]] inline void PrintTo(const Case& c, std::ostream* os)                                              \
    {                                                                                                                  \
        *os << c.name;                                                                                                 \
    }
