/*
 * Maps Windows error codes to their system message texts and gives EOSError its one-argument form,
 * whose message is that text. Codes outside the listed cases get a generic text that carries the
 * number.
 */
#include "platform/core/Errors.h"

namespace platform {

EOSError::EOSError(int code) : EOSError(code, systemErrorText(code)) {}

std::string systemErrorText(int code)
{
    switch (code) {
    case 0:
        return "The operation completed successfully.";
    case errorFileNotFound:
        return "The system cannot find the file specified.";
    case 3:
        return "The system cannot find the path specified.";
    case errorAccessDenied:
        return "Access is denied.";
    case errorBadDb:
        return "The configuration registry database is corrupt.";
    case 1010:
        return "The configuration registry key is invalid.";
    case 1011:
        return "The configuration registry key could not be opened.";
    case errorCantRead:
        return "The configuration registry key could not be read.";
    default:
        // Any other code, e.g. 1234, gives "System Error.  Code: 1234.".
        return "System Error.  Code: " + std::to_string(code) + ".";
    }
}

} // namespace platform
