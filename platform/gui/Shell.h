#pragma once

#include <QString>

namespace platform {

// Opens a web or mail address with the desktop's default handler; false when nothing
// could open it.
bool shellOpen(const QString& address);

} // namespace platform
