#include "platform/gui/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

bool shellOpen(const QString& address)
{
    return QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

} // namespace platform
