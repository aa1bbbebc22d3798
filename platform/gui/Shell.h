#pragma once

#include <QString>

#include <functional>

namespace platform {

// Opens a web or mail address with the desktop's default handler; false when nothing
// could open it.
bool shellOpen(const QString& address);

// Tests replace the desktop's handler to see what would be opened.
void setShellOpenHandler(std::function<bool(const QString&)> handler);

} // namespace platform
