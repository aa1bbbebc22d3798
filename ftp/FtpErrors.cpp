/*
 * Builds the messages of the FTP layer's exceptions and turns a connection status into its display
 * text. The limit and timeout helpers put the number that was hit, with its unit, into the
 * message. statusText fills one "%s" placeholder with the caller's argument.
 */
#include "ftp/FtpErrors.h"

#include "ftp/FtpTypes.h"
#include "platform/net/SocketErrors.h"

namespace ftp {

// The message is the code, then a line break, then the platform's text for that code.
ESocketError::ESocketError(int code)
    : ENetException("Socket Error # " + std::to_string(code) + "\r\n" + platform::net::socketErrorText(code)),
      m_code(code)
{}

EConvertError invalidInteger(const std::string& text)
{
    return EConvertError("'" + text + "' is not a valid integer value");
}

EMaxReplySizeExceeded replyTooLarge(std::size_t limit, const char* unit)
{
    return EMaxReplySizeExceeded("Max reply size exceeded: more than " + std::to_string(limit) + " " + unit + ".");
}

EMaxListingSizeExceeded listingTooLarge(std::size_t limit, const char* unit)
{
    return EMaxListingSizeExceeded("Max listing size exceeded: more than " + std::to_string(limit) + " " + unit + ".");
}

EReplyTimeout replyTimedOut(int timeoutMs)
{
    return EReplyTimeout("Reply Timeout: no complete reply within " + std::to_string(timeoutMs) + " ms.");
}

EDataConnectTimeout dataConnectTimedOut(int timeoutMs)
{
    return EDataConnectTimeout("Data connection timed out: not open within " + std::to_string(timeoutMs) + " ms.");
}

std::string statusText(TConnectionStatus status, const std::string& argument)
{
    static const char* const kTexts[] = {"Resolving hostname %s.",
                                         "Connecting to %s.",
                                         "Connected.",
                                         "Disconnecting.",
                                         "Disconnected.",
                                         "%s",
                                         "%s",
                                         "%s",
                                         "%s"};
    // A status outside hsResolving..ftpAborted gets the bare "%s", so its text is the argument
    // alone.
    std::string text = status >= hsResolving && status <= ftpAborted ? kTexts[status] : "%s";
    // Only the first "%s" is filled, so "Connecting to %s." with "host" gives "Connecting to
    // host.". A text without "%s", such as "Connected.", drops the argument.
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

} // namespace ftp
