/*
 * Opens an address through a replaceable handler; while one is set, the desktop handler is never
 * asked.
 */
#include "platform/gui/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
std::function<bool(const QString&)>& handler()
{
    static std::function<bool(const QString&)> h;
    return h;
}
} // namespace

void setShellOpenHandler(std::function<bool(const QString&)> h)
{
    handler() = std::move(h);
}

bool shellOpen(const QString& address)
{
    if (handler())
        return handler()(address);
    // Tolerant mode accepts loosely written addresses instead of rejecting them.
    return QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

} // namespace platform
