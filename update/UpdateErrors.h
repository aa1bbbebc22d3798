#pragma once

#include <stdexcept>
#include <string>

namespace update {

// Base of the update run's own failures.
class EUpdateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A text that should have been a number ("'%s' is not a valid integer value").
class EConvertError : public EUpdateError
{
public:
    using EUpdateError::EUpdateError;
};

// A file that exists but cannot be read ("I/O error %d").
class EInOutError : public EUpdateError
{
public:
    EInOutError(int code) : EUpdateError("I/O error " + std::to_string(code)), ErrorCode(code) {}
    int ErrorCode;
};

} // namespace update
