#include "ftp/FtpErrors.h"

#include "ftp/FtpTypes.h"
#include "platform/net/SocketErrors.h"

namespace ftp {

ESocketError::ESocketError(int code)
    : ENetException("Socket Error # " + std::to_string(code) + "\r\n" + platform::net::socketErrorText(code)),
      m_code(code)
{}

EConvertError invalidInteger(const std::string& text)
{
    return EConvertError("'" + text + "' is not a valid integer value");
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
    std::string text = status >= hsResolving && status <= ftpAborted ? kTexts[status] : "%s";
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

} // namespace ftp
