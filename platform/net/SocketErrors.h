#pragma once

#include <string>

namespace platform::net {

// Error codes are the Windows Sockets numbers, so that messages read the same on every system.
inline constexpr int kHostNotFound = 11001;
inline constexpr int kInvalidArgument = 10022;
inline constexpr int kWouldBlock = 10035;
inline constexpr int kNotSocket = 10038;
inline constexpr int kAddressInUse = 10048;
inline constexpr int kConnectionAborted = 10053;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kNotConnected = 10057;
inline constexpr int kShutdown = 10058;
inline constexpr int kTimedOut = 10060;

// Maps an errno value onto its Windows Sockets code; unknown values pass through unchanged.
int socketErrorFromErrno(int err);

// The text shown after "Socket Error # %d"; empty for a code without one.
std::string socketErrorText(int code);

} // namespace platform::net
