#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace ftp {

// Every failure of the FTP layer derives from this.
class ENetException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class EProtocolReplyError : public ENetException
{
public:
    EProtocolReplyError(int code, const std::string& message) : ENetException(message), m_code(code) {}
    int ReplyErrorCode() const { return m_code; }

private:
    int m_code;
};

class ESocketError : public ENetException
{
public:
    explicit ESocketError(int code);
    int LastError() const { return m_code; }

private:
    int m_code;
};

#define QUENBY_FTP_ERROR(name, text)                                                                                   \
    class name : public ENetException                                                                                  \
    {                                                                                                                  \
    public:                                                                                                            \
        name() : ENetException(text) {}                                                                                \
        explicit name(const std::string& message) : ENetException(message) {}                                          \
    };

QUENBY_FTP_ERROR(EConnClosedGracefully, "Connection Closed Gracefully.")
QUENBY_FTP_ERROR(ENotConnected, "Not Connected")
QUENBY_FTP_ERROR(EReadTimeout, "Read Timeout")
QUENBY_FTP_ERROR(EMaxLineLengthExceeded, "Max line length exceeded.")
QUENBY_FTP_ERROR(EAlreadyConnected, "Already connected.")
QUENBY_FTP_ERROR(EConnectTimeout, "Connect timed out.")
QUENBY_FTP_ERROR(EConnectException, "")
QUENBY_FTP_ERROR(ECouldNotBindSocket, "Could not bind socket. Address and port are already in use.")
QUENBY_FTP_ERROR(EFtpFileAlreadyExists, "Destination file already exists.")
QUENBY_FTP_ERROR(EFtpFileError, "")
QUENBY_FTP_ERROR(EConvertError, "")
// A reply of more lines or bytes than the connection accepts.
QUENBY_FTP_ERROR(EMaxReplySizeExceeded, "Max reply size exceeded.")
// A directory listing of more lines or bytes than the client accepts.
QUENBY_FTP_ERROR(EMaxListingSizeExceeded, "Max listing size exceeded.")
// The whole reply did not arrive in time, although bytes may have trickled in.
QUENBY_FTP_ERROR(EReplyTimeout, "Reply Timeout")
// A data connection that was not opened in time, in either transfer mode.
QUENBY_FTP_ERROR(EDataConnectTimeout, "Data connection timed out.")

#undef QUENBY_FTP_ERROR

// The messages name the limit that was hit, so a log tells which setting to raise.
EMaxReplySizeExceeded replyTooLarge(std::size_t limit, const char* unit);
EMaxListingSizeExceeded listingTooLarge(std::size_t limit, const char* unit);
EReplyTimeout replyTimedOut(int timeoutMs);
EDataConnectTimeout dataConnectTimedOut(int timeoutMs);

// "'%s' is not a valid integer value"
EConvertError invalidInteger(const std::string& text);

} // namespace ftp
