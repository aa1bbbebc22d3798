/*
 * Stores the message in runtime_error and keeps both codes for callers to read.
 */
#include "db/FbError.h"

namespace db {

EFbError::EFbError(const std::string& message, long sqlCode, long errorCode)
    : std::runtime_error(message), m_sqlCode(sqlCode), m_errorCode(errorCode)
{}

} // namespace db
