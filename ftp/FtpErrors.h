#pragma once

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

#undef QUENBY_FTP_ERROR

// "'%s' is not a valid integer value"
EConvertError invalidInteger(const std::string& text);

} // namespace ftp
