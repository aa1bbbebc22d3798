#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A failure of the operating system's services as the program reaches them: the message
// is the system's own text for the error code.
class EOSError : public std::runtime_error
{
public:
    EOSError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    explicit EOSError(int code);
    int code() const { return m_code; }

private:
    int m_code;
};

// Windows error codes the program reports, and their English system texts.
constexpr int errorFileNotFound = 2;
constexpr int errorAccessDenied = 5;
constexpr int errorBadDb = 1009;
constexpr int errorCantRead = 1012;

// The system text of a Windows error code ("The system cannot find the file specified.").
std::string systemErrorText(int code);

} // namespace platform
