#pragma once

#include <stdexcept>
#include <string>

namespace db {

// The one error class of the Firebird layer: failures reported by the client library
// (with its status text, possibly several lines) and misuse detected by the layer itself.
class EFbError : public std::runtime_error
{
public:
    explicit EFbError(const std::string& message, long sqlCode = 0, long errorCode = 0);

    // SQL code as the client library computes it from the status vector (0 when none).
    long sqlCode() const { return m_sqlCode; }
    // The client's own error code (the first isc_... code of the status vector; 0 when none).
    long errorCode() const { return m_errorCode; }

private:
    long m_sqlCode;
    long m_errorCode;
};

} // namespace db
